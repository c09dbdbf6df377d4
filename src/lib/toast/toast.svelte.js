// The toast queue: short messages shown at the bottom right for a few seconds.

export const toasts = $state([]);
let lastId = 0;

/** Shows `msg` for `ms` milliseconds; kind is "info", "success" or "error". */
export function toast(msg, kind = 'info', ms = 3500) {
  const id = ++lastId;
  toasts.push({ id, msg, kind });
  setTimeout(() => {
    const at = toasts.findIndex((t) => t.id === id);
    if (at >= 0) toasts.splice(at, 1);
  }, ms);
}
