// Paints a document of our own shown in a frame (the user manual, the built-in release notes)
// in the live theme: the page's design tokens are read from its root and written into one style
// element of the frame's head, replaced on every change.
import { themeState } from '../../theme/index.js';

const tokenNames = ['--accent', '--bg', '--bg-card', '--fg', '--fg-muted', '--border'];

/** The computed theme tokens of the page root by name, or null when no theme gives an accent. */
export function readThemeTokens(root = document.documentElement) {
  const style = getComputedStyle(root);
  const tokens = Object.fromEntries(tokenNames.map((name) => [name, style.getPropertyValue(name).trim()]));
  return tokens['--accent'] ? tokens : null;
}

/**
 * Writes `css` into the style element `id` of the frame's document, creating it in the head once.
 * Returns false when the frame has no reachable document of its own with a head yet.
 */
export function writeFrameStyle(frame, id, css) {
  let doc = null;
  try {
    doc = frame?.contentDocument ?? null;
  } catch {
    doc = null;
  }
  // The empty document a frame holds before its page arrives is replaced by that page.
  if (!doc?.head || doc.URL === 'about:blank') return false;
  let style = doc.getElementById(id);
  if (!style) {
    style = doc.createElement('style');
    style.id = id;
    doc.head.appendChild(style);
  }
  style.textContent = css;
  return true;
}


/**
 * For a component: runs `paint` in the next animation frame after every change of the theme or the
 * mode while `active()` holds (one frame pending at a time).
 */
export function repaintOnThemeChange(active, paint) {
  $effect(() => {
    void themeState.id;
    void themeState.mode;
    if (!active()) return;
    const pending = requestAnimationFrame(paint);
    return () => cancelAnimationFrame(pending);
  });
}
