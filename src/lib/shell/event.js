// Events from the core. The core calls window.__velmorantEvent(name, payload) in the main web
// view; listeners are kept here, per event name.
const listeners = new Map();

globalThis.__velmorantEvent = (name, payload) => {
  for (const fn of [...(listeners.get(name) ?? [])]) {
    try {
      fn({ event: name, payload });
    } catch (e) {
      console.error('event listener', name, e);
    }
  }
};

/** Subscribes to an event; resolves with the function that ends the subscription. */
export async function listen(name, handler) {
  if (!listeners.has(name)) listeners.set(name, new Set());
  listeners.get(name).add(handler);
  return () => unlisten(name, handler);
}

export function unlisten(name, handler) {
  const set = listeners.get(name);
  if (!set) return;
  set.delete(handler);
  if (set.size === 0) listeners.delete(name);
}
