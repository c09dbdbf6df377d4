// The unsaved edits of the drawer's widget entries: one complete copy of a widget record per
// edited widget, applied to the wall only by the entry's Save. The copies outlive a closed drawer
// and are dropped when saved, when their widget leaves the wall, and when the whole wall is
// replaced (the widgets of another wall may have the same ids).
import { updateWidget } from '../widgetModel/index.js';
import { normalizeAddress } from './addresses.js';

const savedShowing = 2000;

function plainCopy(value) {
  return JSON.parse(JSON.stringify(value));
}

/** A JSON text of a record with its members in name order, so that order does not count. */
function canonical(record) {
  return JSON.stringify(record, (_, value) =>
    value && typeof value === 'object' && !Array.isArray(value)
      ? Object.fromEntries(Object.keys(value).sort().map((k) => [k, value[k]]))
      : value,
  );
}

export function createWorkingCopies() {
  const copies = $state({});
  const saved = $state({});
  const timers = new Map();

  return {
    /** What the entry's form shows: the copy when there is one, else the stored widget. */
    current: (item) => copies[item.id] ?? item,

    /** Starts a copy of the stored widget without an edit (a new address widget). */
    start(item) {
      copies[item.id] = plainCopy(item);
    },

    /** Applies an edit (an object of fields) to the copy, making it first when needed. */
    edit(item, patch) {
      copies[item.id] = { ...plainCopy(copies[item.id] ?? item), ...patch };
    },

    /** Whether the copy holds something the stored widget does not. */
    differs(item) {
      const copy = copies[item.id];
      return copy !== undefined && canonical(plainCopy(copy)) !== canonical(plainCopy(item));
    },

    /** Applies the copy (with its address normalised) and shows the saved state for 2 s. */
    save(item) {
      const copy = copies[item.id];
      if (copy !== undefined) {
        const record = plainCopy(copy);
        if (typeof record.url === 'string' && record.url !== '') record.url = normalizeAddress(record.url);
        updateWidget(item.id, record);
        delete copies[item.id];
      }
      clearTimeout(timers.get(item.id));
      saved[item.id] = true;
      timers.set(
        item.id,
        setTimeout(() => {
          timers.delete(item.id);
          delete saved[item.id];
        }, savedShowing),
      );
    },

    isSaved: (id) => saved[id] === true,

    /** Drops the copies of widgets that are no longer on the wall (their ids may come back). */
    prune(items) {
      const kinds = new Map(items.map((w) => [w.id, w.kind]));
      for (const id of Object.keys(copies)) {
        if (kinds.get(id) !== copies[id].kind) delete copies[id];
      }
    },

    drop(id) {
      delete copies[id];
    },

    clear() {
      for (const id of Object.keys(copies)) delete copies[id];
    },
  };
}
