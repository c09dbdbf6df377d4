// Named overlays: the parts of the page that the native child web views must not cover. The
// frame, the bars and the toaster report them here; the placement of the child web views
// attaches itself with `attachOverlayHandler` and receives every change from then on, after
// being told of the overlays that are open already.

const open = new Map();
let handler = null;

/** Opens or updates (`isOpen` true) or closes the overlay `name`; `rect` null covers the page. */
export function setOverlay(name, isOpen, rect) {
  if (isOpen) open.set(name, rect ?? null);
  else if (!open.delete(name)) return;
  handler?.(name, isOpen, rect ?? undefined);
}

/** Hands every overlay change to `fn(name, open, rect)`; returns the function that detaches it. */
export function attachOverlayHandler(fn) {
  handler = fn;
  for (const [name, rect] of open) fn(name, true, rect ?? undefined);
  return () => {
    if (handler === fn) handler = null;
  };
}
