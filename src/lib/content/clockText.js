// What the clock shows of a moment: the second that lights the dots, the time (in the system's
// format with its period parts, or as fixed 24-hour time), the weekday and the date, in a chosen
// time zone or the local one. A zone the formatter does not know falls back to local time.

const pad = (n) => String(n).padStart(2, '0');

// Formatters are dear to make and the clock asks for the same few every second: they are kept,
// one per language, zone and set of options. A zone the formatter refuses throws each time.
const formatters = new Map();
function formatter(locale, options) {
  const key = JSON.stringify([locale ?? null, options]);
  let made = formatters.get(key);
  if (!made) {
    made = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, made);
  }
  return made;
}

/** The second of the minute in the zone, or locally. */
export function clockSecond(now, timeZone) {
  if (timeZone) {
    try {
      const part = formatter('en-US', { timeZone, second: 'numeric' })
        .formatToParts(now)
        .find((p) => p.type === 'second');
      const n = Number.parseInt(part?.value ?? '', 10);
      if (Number.isFinite(n)) return n;
    } catch {
      // An unknown zone: local time.
    }
  }
  return now.getSeconds();
}

/** HH:MM:SS in 24-hour time. */
function fixedTime(now, timeZone) {
  try {
    const parts = formatter('en-GB', {
      timeZone,
      hourCycle: 'h23',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    }).formatToParts(now);
    const value = (type) => parts.find((p) => p.type === type)?.value;
    return [value('hour'), value('minute'), value('second')].join(':');
  } catch {
    return [now.getHours(), now.getMinutes(), now.getSeconds()].map(pad).join(':');
  }
}

const blank = /^\s+$/;

/**
 * The time as a list of runs {text, period}: a period run is the day period (AM, PM) or a blank
 * next to it. "app" gives fixed 24-hour time; so does a system format that cannot be made.
 */
export function clockTimeRuns(now, timeZone, format) {
  if (format !== 'app') {
    try {
      const parts = formatter(undefined, {
        timeZone,
        hour: 'numeric',
        minute: '2-digit',
        second: '2-digit',
      }).formatToParts(now);
      const isPeriod = (p) => p?.type === 'dayPeriod';
      return parts.map((p, i) => ({
        text: p.value,
        period:
          isPeriod(p) || (p.type === 'literal' && blank.test(p.value) && (isPeriod(parts[i - 1]) || isPeriod(parts[i + 1]))),
      }));
    } catch {
      // An unknown zone: the fixed format below, which falls back to local time too.
    }
  }
  return [{ text: fixedTime(now, timeZone), period: false }];
}

function formatted(now, locale, timeZone, options) {
  try {
    return formatter(locale, { ...options, timeZone }).format(now);
  } catch {
    return formatter(undefined, options).format(now);
  }
}

/** The long weekday and the date (day, long month, year) in `locale` (undefined: the system's). */
export function clockDay(now, timeZone, locale) {
  return {
    weekday: formatted(now, locale, timeZone, { weekday: 'long' }),
    date: formatted(now, locale, timeZone, { day: 'numeric', month: 'long', year: 'numeric' }),
  };
}
