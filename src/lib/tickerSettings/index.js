// The headline ticker's settings store.
export {
  tickerDefaults,
  tickerSizes,
  tickerSettings,
  clampTickerSpeed,
  normalizeHexColour,
  loadTickerSettings,
  updateTicker,
  scheduleTickerSave,
  saveTickerNow,
} from './store.svelte.js';
