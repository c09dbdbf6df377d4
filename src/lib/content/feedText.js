// Texts and addresses of feed stories as the RSS and news widgets show them. Every feed text is
// drawn as text; these helpers only shape it.

/**
 * The summary without markup: each "<" that opens a tag (a letter, "/", "!" or "?" after it) and
 * what follows up to the next ">" goes (with no ">": the rest). Any other "<" is text, as in a
 * translated "Preis < 5 Euro".
 */
export function stripTags(text) {
  let out = '';
  let at = 0;
  for (;;) {
    const open = text.slice(at).search(/<[A-Za-z/!?]/);
    if (open < 0) return out + text.slice(at);
    out += text.slice(at, at + open);
    const close = text.indexOf('>', at + open + 1);
    if (close < 0) return out;
    at = close + 1;
  }
}

/** True for an http or https address: the only pictures and links the widgets take from a feed. */
export function isWebAddress(value) {
  return typeof value === 'string' && /^https?:\/\//i.test(value.trim());
}

/** The host of a feed address without a leading "www.", for messages; the address when it does not parse. */
export function feedHostName(address) {
  try {
    const url = new URL(address.includes('://') ? address : 'https://' + address);
    return url.hostname.replace(/^www\./, '') || address;
  } catch {
    return address;
  }
}

/** A story's time in the system's locale: short month, day, two-digit hour and minute. */
export function storyTime(published) {
  if (typeof published !== 'string' || published === '') return '';
  const date = new Date(published);
  if (Number.isNaN(date.getTime())) return '';
  return date.toLocaleString(undefined, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });
}
