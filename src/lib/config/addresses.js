// The address rules of the configuration drawer: how a typed address is stored, and which
// addresses a web view, a feed reader or a stream player can open.

const schemePattern = /^[a-z][a-z0-9+.-]*:\/\//i;

/** Empty for a blank text; the trimmed text when it has a scheme; else "https://" in front. */
export function normalizeAddress(text) {
  const trimmed = typeof text === 'string' ? text.trim() : '';
  if (trimmed === '') return '';
  return schemePattern.test(trimmed) ? trimmed : 'https://' + trimmed;
}

/** True for a blank text and for an absolute http or https address. */
export function isWebAddress(text) {
  const trimmed = typeof text === 'string' ? text.trim() : '';
  if (trimmed === '') return true;
  try {
    const { protocol } = new URL(trimmed);
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}

/** The kinds that keep their address in `url`. */
export const addressKinds = ['html', 'rss', 'video'];
