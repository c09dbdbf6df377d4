// The widget record: the nine kinds, the fields each kind carries, how a stored value of each field
// is read back (default and clamp), and the values a newly added widget starts with.
import { normalizeTranslateTo } from '../i18n/locale.js';
import { builtInNewsFeeds } from './builtInNewsFeeds.js';

export const widgetKinds = [
  'html',
  'rss',
  'video',
  'weather',
  'news',
  'clock',
  'levelmeter',
  'notes',
  'file',
];

export const maxWidgets = 32;
export const minZoom = 0.25;
export const maxZoom = 5;

/** CSS font sizes of the five text sizes, in units of the widget container's height. */
export const fontSizes = {
  extraSmall: 'clamp(11px, 1.6cqh, 20px)',
  small: 'clamp(13px, 3.0cqh, 26px)',
  medium: 'clamp(15px, 4.4cqh, 34px)',
  large: 'clamp(17px, 5.8cqh, 44px)',
  extraLarge: 'clamp(19px, 7.4cqh, 56px)',
};

const pictureLocations = ['none', 'left', 'top', 'right', 'background'];

/** A number, or a text holding one; anything else is NaN. */
function asNumber(value) {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return NaN;
}

const text = (value, fallback = '') => (typeof value === 'string' ? value : fallback);
const onlyTrue = (value) => value === true;
const unlessFalse = (value) => value !== false;
const orDefault = (fallback) => (value) => {
  const n = asNumber(value);
  return Number.isFinite(n) && n !== 0 ? n : fallback;
};

export function clampWidgetCount(value) {
  const n = Number(value);
  if (!Number.isFinite(n)) return 0;
  return Math.min(maxWidgets, Math.max(0, Math.round(n)));
}

export function clampZoom(value) {
  const n = asNumber(value);
  if (!Number.isFinite(n)) return 1;
  return Math.min(maxZoom, Math.max(minZoom, n));
}

export function clampFileReloadMinutes(value) {
  const n = Math.round(asNumber(value));
  if (!Number.isFinite(n) || n <= 0) return 0;
  return Math.min(60, n);
}

export function normalizePictureLocation(value) {
  return pictureLocations.includes(value) ? value : 'background';
}

export function normalizeFontSize(value, fallback = 'medium') {
  return typeof value === 'string' && Object.hasOwn(fontSizes, value) ? value : fallback;
}

function storedZoom(value) {
  return value === undefined ? 1 : clampZoom(value);
}

function storedNewsCount(value) {
  const n = orDefault(20)(value);
  return Math.min(100, Math.max(10, n));
}

/**
 * Every field after the common four, in record order: the kinds that carry it, how a stored value
 * is read, and the value of a new widget (absent when the field is not set on a new widget).
 */
const fieldRules = [
  ['zoom', ['html'], storedZoom, 1],
  ['muted', ['video'], unlessFalse, true],
  ['autoplay', ['video'], unlessFalse, true],
  ['loop', ['video'], unlessFalse, true],
  ['intervalSeconds', ['rss'], orDefault(8), 8],
  ['suppressPopups', ['html'], onlyTrue],
  ['autoReload', ['html', 'rss'], onlyTrue],
  ['xToken', ['html'], (v) => text(v)],
  ['pictureLocation', ['rss'], normalizePictureLocation, 'background'],
  ['titleFontSize', ['rss', 'news'], (v) => normalizeFontSize(v), 'medium'],
  ['leadFontSize', ['rss', 'news'], (v) => normalizeFontSize(v), 'medium'],
  ['translateTo', ['rss', 'news'], normalizeTranslateTo, 'none'],
  ['city', ['weather'], (v) => text(v, 'Bern'), 'Bern'],
  ['updateHours', ['weather'], orDefault(1), 1],
  ['tempUnit', ['weather'], (v) => (v === 'fahrenheit' ? 'fahrenheit' : 'celsius')],
  ['newsUrls', ['news'], (v) => text(v, builtInNewsFeeds), builtInNewsFeeds],
  ['newsCount', ['news'], storedNewsCount, 20],
  ['updateMinutes', ['news'], orDefault(30), 30],
  ['autoScroll', ['news'], onlyTrue, false],
  ['notesPath', ['notes'], (v) => text(v)],
  ['filePath', ['file'], (v) => text(v)],
  ['fileAutoReload', ['file'], unlessFalse],
  ['fileReloadMinutes', ['file'], clampFileReloadMinutes],
  ['fileTextSize', ['file'], (v) => normalizeFontSize(v, 'extraSmall')],
  ['fileShowFooter', ['file'], onlyTrue],
  ['clockCity', ['clock'], (v) => text(v, 'Zurich'), 'Zurich'],
  ['clockTimezone', ['clock'], (v) => text(v, 'Europe/Zurich'), 'Europe/Zurich'],
  ['clockTimeFormat', ['clock'], (v) => (v === 'app' ? 'app' : 'system'), 'system'],
  ['audioDeviceId', ['levelmeter'], (v) => text(v), ''],
  ['audioSource', ['levelmeter'], (v) => (v === 'generator' ? 'generator' : 'live'), 'live'],
  ['meterMode', ['levelmeter'], (v) => (v === 'lufs' ? 'lufs' : 'ppm'), 'ppm'],
].map(([name, kinds, read, fresh]) => ({ name, kinds, read, fresh, freshSet: fresh !== undefined }));

export function normalizeKind(value) {
  return widgetKinds.includes(value) ? value : 'html';
}

/** The record read back from a stored entry, with the given id and the entry's kind. */
export function readStoredFields(id, entry) {
  const kind = normalizeKind(entry.kind);
  const item = { id, kind, title: text(entry.title), url: text(entry.url) };
  for (const rule of fieldRules) {
    if (rule.kinds.includes(kind)) item[rule.name] = rule.read(entry[rule.name]);
  }
  return item;
}

/** The record of a widget just added. */
export function freshFields(id, kind) {
  const item = { id, kind, title: '', url: '' };
  for (const rule of fieldRules) {
    if (rule.freshSet && rule.kinds.includes(kind)) item[rule.name] = rule.fresh;
  }
  return item;
}
