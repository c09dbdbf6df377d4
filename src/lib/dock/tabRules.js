// Small rules of the panel tab: when a widget has a source to reload, and how a saved link is
// shortened in its notice.

/** Weather needs a city; web pages, videos and feeds need an address; the rest always have one. */
export function hasSource(widget) {
  const filled = (value) => typeof value === 'string' && value.trim() !== '';
  switch (widget?.kind) {
    case 'weather':
      return filled(widget.city);
    case 'html':
    case 'video':
    case 'rss':
      return filled(widget.url);
    default:
      return true;
  }
}

/** The address, or its first 69 characters and "…" when it is longer than 72. */
export function shortLink(url) {
  return url.length > 72 ? url.slice(0, 69) + '…' : url;
}
