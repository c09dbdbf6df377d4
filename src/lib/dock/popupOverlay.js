// The docking library shows its pop-ups (the list of tabs that do not fit, menus) in one popover
// anchor inside the grid. While one is open it is the `dock` overlay, so that no native web view
// covers it, the view of the panel it opens from included.
import { overlayReporter, boxOf } from '../webviews/overlays.js';

/** Watches the pop-ups of the grid in `root`; returns the function that stops watching. */
export function watchPopups(root) {
  const anchor = root.querySelector('.dv-popover-anchor');
  if (!anchor) return () => {};
  const overlay = overlayReporter('dock');
  // Measured a frame after it opens, once the library has moved it into view.
  const update = () => overlay.report(anchor.firstElementChild !== null && (() => boxOf(anchor.firstElementChild)));
  const observer = new MutationObserver(update);
  observer.observe(anchor, { childList: true });
  return () => {
    observer.disconnect();
    overlay.report(false);
  };
}
