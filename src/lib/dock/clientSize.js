// An element's client size (clientWidth, clientHeight), given whenever its size observer reports
// a change, the first time once the page is laid out anyway. Unlike `bind:clientWidth` it never
// reads the size when the element mounts, which would lay the page out then and there, once for
// each widget of a wall being restored.
export function clientSize(onSize) {
  return (element) => {
    const observer = new ResizeObserver(() => onSize(element.clientWidth, element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  };
}
