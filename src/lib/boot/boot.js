// Start-up load of the settings document and the debounced save of the look (theme, mode and
// interface language).
import { loadSettings } from '../ipc/index.js';
import { setSettingsSnapshot, patchSettings } from '../settings/store.js';
import { debouncedSave } from '../settings/debouncedSave.js';
import { loadContentWidgets } from '../content/legacyContent.svelte.js';
import { loadSystemSettings } from '../systemSettings/index.js';
import { loadTickerSettings } from '../tickerSettings/index.js';
import { themeState, setTheme, setMode } from '../theme/index.js';
import { localeState, setLocale } from '../i18n/locale.js';

/**
 * Loads the settings document and applies its look. Any failure ends the boot quietly and
 * leaves the defaults in place.
 */
export async function bootSettings() {
  try {
    const doc = await loadSettings();
    setSettingsSnapshot(doc);
    const { theme, mode, language } = doc ?? {};
    if (typeof theme === 'string') setTheme(theme);
    if (mode === 'light' || mode === 'dark') setMode(mode);
    if (typeof language === 'string') setLocale(language);
    loadContentWidgets();
    loadSystemSettings();
    loadTickerSettings();
  } catch {
    // Outside the application, or a document the core could not read: the defaults stay.
  }
}

/** Writes theme, mode and language into the settings document now. */
export function saveAppearanceNow() {
  patchSettings({ theme: themeState.id, mode: themeState.mode, language: localeState.id });
}

/** Saves the look 400 ms after the last call. */
export const scheduleAppearanceSave = debouncedSave(saveAppearanceNow, 400);
