// The docking library shows a chevron with the list of a group's tabs that do not fit whenever
// its tab strip overflows, and the chevron then takes its room from the strip: a strip that
// overflowed for a moment (while the grid was laid out anew) keeps overflowing by the chevron's
// own width, and the chevron stays for good. So each time a chevron appears or changes, its
// group's tabs are measured again by the library with the chevron's room given back, and the
// chevron goes when they fit.

/** Watches the chevrons of the grid in `root`, whose tab groups `groups()` gives; returns the function that stops. */
export function watchTabOverflow(root, groups) {
  let frame = 0;
  const check = () => {
    frame = 0;
    for (const group of groups()) {
      const chevron = group.element.querySelector('.dv-tabs-overflow-dropdown-root');
      if (!chevron) continue;
      chevron.style.display = 'none';
      group.model.header.refreshOverflow();
      chevron.style.display = '';
    }
    // What the measuring itself changed asks for no further check.
    observer.takeRecords();
  };
  const observer = new MutationObserver((records) => {
    if (frame || !records.some((r) => r.target.closest?.('.dv-right-actions-container'))) return;
    frame = requestAnimationFrame(check);
  });
  observer.observe(root, { childList: true, subtree: true });
  return () => {
    observer.disconnect();
    cancelAnimationFrame(frame);
  };
}
