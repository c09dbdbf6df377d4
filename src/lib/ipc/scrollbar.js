// The scrollbar colours the child web views take from the page: the computed colour of the
// design token --border and the page's mode.

/** Returns {thumb, mode}, or undefined when the colour cannot be read. Never throws. */
export function readScrollbarTheme() {
  try {
    const probe = document.createElement('div');
    probe.style.cssText = 'position:absolute;visibility:hidden;pointer-events:none;color:var(--border)';
    document.body.appendChild(probe);
    const thumb = getComputedStyle(probe).color;
    probe.remove();
    const mode = document.documentElement.getAttribute('data-mode') === 'light' ? 'light' : 'dark';
    return thumb ? { thumb, mode } : undefined;
  } catch {
    return undefined;
  }
}
