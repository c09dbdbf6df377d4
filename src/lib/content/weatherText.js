// What the weather widget reads off an answer: temperatures, the number of forecast cards that
// fit, the name of a forecast day, the icon of a weather code and the reason of a failure.

/** "21°" in the chosen unit (°F from the °C the service gives); "—°" for anything not a number. */
export function temperatureText(value, unit) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '—°';
  const shown = unit === 'fahrenheit' ? (value * 9) / 5 + 32 : value;
  return Math.round(shown) + '°';
}

/** Forecast cards of at least 92 px beside 32 px of padding, at least one, at most one per day. */
export function forecastCardCount(days, width) {
  return Math.min(days, Math.max(1, Math.floor(Math.max(0, width - 32) / 92)));
}

/**
 * The long weekday name of a calendar date ("2024-05-01") in `language`, or in the system's
 * language when the formatter does not know it. The date is named by itself, whatever the
 * system's time zone.
 */
export function dayName(date, language) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(typeof date === 'string' ? date : '');
  if (!m) return '';
  const day = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])));
  if (Number.isNaN(day.getTime())) return '';
  const known = Intl.DateTimeFormat.supportedLocalesOf([language]).length > 0;
  return day.toLocaleDateString(known ? language : undefined, { weekday: 'long', timeZone: 'UTC' });
}

const iconRows = [
  ['clear', (c) => c === 0],
  ['mostlyClear', (c) => c === 1],
  ['partlyCloudy', (c) => c === 2],
  ['overcast', (c) => c === 3],
  ['fog', (c) => c === 45 || c === 48],
  ['drizzle', (c) => c >= 51 && c <= 57],
  ['showers', (c) => c >= 80 && c <= 82],
  ['rain', (c) => c >= 61 && c <= 67],
  ['snow', (c) => (c >= 71 && c <= 77) || c === 85 || c === 86],
  ['thunder', (c) => c >= 95 && c <= 99],
];

/** The icon of a WMO weather code; the plain disc for codes the table does not name. */
export function weatherIconKind(code) {
  return iconRows.find(([, matches]) => matches(code))?.[0] ?? 'unknown';
}

/**
 * Why a weather request failed, read off the core's text, as a message key and its parameters:
 * a place the service does not know, an answer that could not be read, an answer with an error
 * status (which the text gives), a service that was not reached; null for a text it does not know.
 */
export function weatherFailure(text) {
  if (text === 'No results found') return { key: 'widget.weatherNoPlace' };
  if (/^The weather service answered something unreadable|^Missing |^response body from .* is larger than/.test(text))
    return { key: 'widget.weatherUnreadable' };
  const status = /^HTTP status (\d{3})\b/.exec(text);
  if (status) return { key: 'widget.weatherStatus', params: { status: status[1] } };
  if (/^error sending request for url/.test(text)) return { key: 'widget.weatherUnreachable' };
  return null;
}
