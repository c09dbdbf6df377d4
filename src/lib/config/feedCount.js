// The news form's feed counter.

/** How many feeds a news widget's list names: the non-empty trimmed parts between ";". */
export function countFeeds(text) {
  return String(text ?? '')
    .split(';')
    .filter((part) => part.trim() !== '').length;
}

/** How many of them the news digest reads. */
export const maxFeeds = 10;
