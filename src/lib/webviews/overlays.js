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

/** The viewport rectangle of `element`, or null when there is none. */
export function boxOf(element) {
  if (!element) return null;
  const r = element.getBoundingClientRect();
  return { x: r.left, y: r.top, width: r.width, height: r.height };
}

/**
 * The reports of one overlay. `report(false)` closes it and `report(true)` covers the page at
 * once; `report(measure)` waits for the next animation frame, when the page is laid out, and
 * opens the overlay on the rectangle `measure()` answers (null covers the page). Each report
 * replaces a measurement still waiting; `cancel` drops it.
 */
export function overlayReporter(name) {
  let frame = 0;
  const cancel = () => {
    cancelAnimationFrame(frame);
    frame = 0;
  };
  const report = (state) => {
    cancel();
    if (typeof state !== 'function') return setOverlay(name, state);
    frame = requestAnimationFrame(() => {
      frame = 0;
      setOverlay(name, true, state());
    });
  };
  return { report, cancel };
}
