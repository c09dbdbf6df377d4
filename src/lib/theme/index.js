export { themes, themeSwatches, themeLabel, themeStorageKey, modeStorageKey } from './themes.js';
export {
  themeState,
  initTheme,
  setTheme,
  toggleMode,
  setMode,
  applyTheme,
  persistTheme,
} from './state.svelte.js';
