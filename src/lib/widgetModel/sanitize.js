// Turns any stored or preset widget list into a valid one: at most 32 records, each with a
// unique, well-formed id and exactly the fields of its kind.
import { clampWidgetCount, readStoredFields } from './fields.js';
import { isRecord } from '../settings/record.js';

const idPattern = /^[A-Za-z0-9_-]{1,32}$/;

export function defaultWidgetId(position) {
  return 'w' + (position + 1);
}

export function isValidWidgetId(id) {
  return typeof id === 'string' && idPattern.test(id);
}

/** A new array of widget records; the input is left as it is. */
export function sanitizeWidgets(list) {
  const entries = Array.isArray(list) ? list.slice(0, clampWidgetCount(list.length)) : [];
  const taken = new Set();
  return entries.map((raw, position) => {
    const entry = isRecord(raw) ? raw : {};
    let id = isValidWidgetId(entry.id) ? entry.id : defaultWidgetId(position);
    if (taken.has(id)) {
      let n = position + 1;
      while (taken.has('w' + n)) n += 1;
      const replacement = 'w' + n;
      console.warn(
        'widgets: duplicate id ' + String(entry.id) + ' in settings, using ' + replacement + ' instead',
      );
      id = replacement;
    }
    taken.add(id);
    return readStoredFields(id, entry);
  });
}
