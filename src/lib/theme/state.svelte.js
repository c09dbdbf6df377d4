// The current theme and mode, their local-storage mirror and the root attributes that the style
// sheet switches on.
import { themes, defaultTheme, themeStorageKey, modeStorageKey } from './themes.js';
import { whenThemeSheetReady, linkAllThemeSheets } from './sheets.js';

export const themeState = $state({ id: defaultTheme, mode: 'dark' });

// Run once a theme is in place; the web-view placement sets it when it loads.
let themeApplied = () => {};

/** Sets the function run each time a theme has been applied to the page root. */
export function onThemeApplied(fn) {
  themeApplied = fn;
}

const isMode = (value) => value === 'light' || value === 'dark';

function readStored(key) {
  try {
    return globalThis.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Takes the stored theme and mode where they are valid, then applies the result. */
export function initTheme() {
  const id = readStored(themeStorageKey);
  if (themes.includes(id)) themeState.id = id;
  const mode = readStored(modeStorageKey);
  if (isMode(mode)) themeState.mode = mode;
  applyTheme();
}

export function setTheme(id) {
  if (!themes.includes(id)) return;
  themeState.id = id;
  persistTheme();
  applyTheme();
}

export function toggleMode() {
  themeState.mode = themeState.mode === 'dark' ? 'light' : 'dark';
  persistTheme();
  applyTheme();
}

export function setMode(mode) {
  if (!isMode(mode)) return;
  themeState.mode = mode;
  persistTheme();
  applyTheme();
}

export function persistTheme() {
  try {
    globalThis.localStorage.setItem(themeStorageKey, themeState.id);
    globalThis.localStorage.setItem(modeStorageKey, themeState.mode);
  } catch {
    // Without local storage the look lives in the state and the settings document alone.
  }
}

export function applyTheme() {
  const root = document.documentElement;
  const { id } = themeState;
  root.setAttribute('data-mode', themeState.mode);
  whenThemeSheetReady(id, root.getAttribute('data-theme'), () => {
    if (themeState.id !== id) return; // a later change has been applied meanwhile
    root.setAttribute('data-theme', id);
    themeApplied();
  });
}

/** Links the palettes of all themes, so that every later switch is immediate. */
export function linkThemeSheets() {
  linkAllThemeSheets(themes);
}
