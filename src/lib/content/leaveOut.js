// Leaving out whole what a panel has no room for, instead of cutting it. The parts that may go
// are named by selectors in the order in which they go; whatever else the element holds always
// shows. Each time the element's size or content changes, every part is shown again and then,
// while the content is higher than the element, the next part is left out.

/** An attachment for the element that holds the parts `selectors` names (each from the element). */
export function leaveOut(selectors) {
  return (element) => {
    const fit = () => {
      const parts = selectors.flatMap((selector) => [...element.querySelectorAll(selector)]);
      for (const part of parts) part.style.display = '';
      for (const part of parts) {
        // Rounding of fractional layouts can make a fitting content one pixel too high.
        if (element.scrollHeight <= element.clientHeight + 1) return;
        part.style.display = 'none';
      }
    };
    const resized = new ResizeObserver(fit);
    const changed = new MutationObserver(fit);
    resized.observe(element);
    changed.observe(element, { childList: true, subtree: true, characterData: true });
    return () => {
      resized.disconnect();
      changed.disconnect();
    };
  };
}
