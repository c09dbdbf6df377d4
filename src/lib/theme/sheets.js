// The palette of each theme is a style sheet of its own, public/themes/<id>.css, so that the page
// does not read all seventeen before it can start; what all themes share is in
// public/themes/common.css, which index.html links. index.html links the one the page opens in
// before its first paint; a theme applied later is linked when it is first needed, and
// `linkAllThemeSheets` links the rest once the page stands, after which a switch is a change of
// two attributes.

/** id → { ready, waiters }: ready once the sheet has loaded (or failed to). */
const sheets = new Map();

const linkOf = (id) =>
  [...document.querySelectorAll('link[data-theme-sheet]')].find((link) => link.dataset.themeSheet === id) ?? null;

function track(id, link) {
  const entry = { ready: Boolean(link.sheet), waiters: [] };
  if (!entry.ready) {
    const settle = () => {
      entry.ready = true;
      for (const fn of entry.waiters.splice(0)) fn();
    };
    link.addEventListener('load', settle, { once: true });
    link.addEventListener('error', settle, { once: true });
  }
  sheets.set(id, entry);
  return entry;
}

/** The entry of a sheet already in the page, or nothing. */
function known(id) {
  if (sheets.has(id)) return sheets.get(id);
  const link = id ? linkOf(id) : null;
  return link ? track(id, link) : null;
}

/** The entry of a theme's sheet, linking the sheet when the page has none. */
function sheetOf(id) {
  const found = known(id);
  if (found) return found;
  const link = document.createElement('link');
  link.rel = 'stylesheet';
  link.href = `./themes/${id}.css`;
  link.dataset.themeSheet = id;
  document.head.appendChild(link);
  return track(id, link);
}

/**
 * Calls `show` once the sheet of theme `id` can paint: at once when it has loaded, or when the
 * page has no loaded sheet for the theme it shows now (there is no look to keep); otherwise the
 * current look stays until the sheet has come.
 */
export function whenThemeSheetReady(id, current, show) {
  const next = sheetOf(id);
  if (next.ready || !known(current)?.ready) show();
  else next.waiters.push(show);
}

/** Links the sheet of every theme that the page has not linked yet. */
export function linkAllThemeSheets(ids) {
  for (const id of ids) sheetOf(id);
}
