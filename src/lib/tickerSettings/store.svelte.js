// The headline ticker's settings: the `ticker` section of the settings document with its
// defaults and checks, and its debounced save.
import { getSettings, patchSettings } from '../settings/store.js';
import { debouncedSave } from '../settings/debouncedSave.js';
import { isRecord } from '../settings/record.js';
import { normalizeTranslateTo } from '../i18n/locale.js';

export const tickerDefaults = Object.freeze({
  enabled: false,
  position: 'bottom',
  feedUrl: '',
  background: '#111827',
  textColor: '#f9fafb',
  size: 'medium',
  speed: 80,
  translateTo: 'none',
});

/** Height and font size of the band, in CSS pixels. */
export const tickerSizes = Object.freeze({
  small: { height: 28, fontSize: 13 },
  medium: { height: 40, fontSize: 17 },
  large: { height: 56, fontSize: 24 },
});

export const tickerSettings = $state({ ...tickerDefaults });

let savingEnabled = false;

/** A finite speed rounded and clamped to 20..300 pixels per second; anything else is 80. */
export function clampTickerSpeed(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return tickerDefaults.speed;
  return Math.min(300, Math.max(20, Math.round(value)));
}

const hexColour = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;

/** The trimmed text when it is a colour of 3 or 6 hexadecimal digits after "#", else `fallback`. */
export function normalizeHexColour(value, fallback) {
  if (typeof value !== 'string') return fallback;
  const trimmed = value.trim();
  return hexColour.test(trimmed) ? trimmed : fallback;
}

/** A stored speed read as a number: numbers as they are, texts holding one, anything else NaN. */
function storedSpeed(value) {
  if (value === undefined || value === null) return tickerDefaults.speed;
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return NaN;
}

function readSection(stored) {
  return {
    enabled: stored.enabled === true,
    position: stored.position === 'top' ? 'top' : 'bottom',
    feedUrl: typeof stored.feedUrl === 'string' ? stored.feedUrl : '',
    background: normalizeHexColour(stored.background, tickerDefaults.background),
    textColor: normalizeHexColour(stored.textColor, tickerDefaults.textColor),
    size: stored.size === 'small' || stored.size === 'large' ? stored.size : 'medium',
    speed: clampTickerSpeed(storedSpeed(stored.speed)),
    translateTo: normalizeTranslateTo(stored.translateTo),
  };
}

/** Reads the stored section field by field, then lets changes be saved. */
export function loadTickerSettings() {
  const stored = getSettings().ticker;
  if (isRecord(stored)) {
    Object.assign(tickerSettings, readSection(stored));
  }
  savingEnabled = true;
}

/** Writes the whole section now. */
export function saveTickerNow() {
  const section = {};
  for (const key of Object.keys(tickerDefaults)) section[key] = tickerSettings[key];
  patchSettings({ ticker: section });
}

const scheduleSave = debouncedSave(saveTickerNow, 250);

/** Saves 250 ms after the last call; nothing before the stored section was loaded. */
export function scheduleTickerSave() {
  if (savingEnabled) scheduleSave();
}

/** Merges a patch of fields into the settings (the speed clamped) and schedules the save. */
export function updateTicker(patch) {
  const next = { ...patch };
  if ('speed' in next) next.speed = clampTickerSpeed(next.speed);
  Object.assign(tickerSettings, next);
  scheduleTickerSave();
}
