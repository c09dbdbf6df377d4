// Interface languages, the current language and the translation setting of feed widgets.
import { localeState } from './localeState.svelte.js';

export { localeState };

export const locales = ['en', 'de', 'es', 'fr', 'it', 'nl', 'pt'];

export const localeNames = {
  en: 'English',
  de: 'Deutsch',
  es: 'Español',
  fr: 'Français',
  it: 'Italiano',
  nl: 'Nederlands',
  pt: 'Português',
};

export const localeStorageKey = 'kvr.locale';

function isLocale(value) {
  return typeof value === 'string' && locales.includes(value);
}

export function applyLocaleAttribute() {
  const root = globalThis.document?.documentElement;
  if (root) root.setAttribute('lang', localeState.id);
}

export function persistLocale() {
  try {
    localStorage.setItem(localeStorageKey, localeState.id);
  } catch {
    // Without storage the language lives in localeState and the settings document only.
  }
}

export function initLocale() {
  try {
    const stored = localStorage.getItem(localeStorageKey);
    if (isLocale(stored)) localeState.id = stored;
  } catch {
    // Unreadable storage keeps the current language.
  }
  applyLocaleAttribute();
}

export function setLocale(id) {
  if (!isLocale(id)) return;
  localeState.id = id;
  persistLocale();
  applyLocaleAttribute();
}

// A stored translateTo value as one of "none", "ui" or a language id.
export function normalizeTranslateTo(value) {
  if (value === 'none' || value === 'ui' || isLocale(value)) return value;
  return 'none';
}

// The targetLang argument for fetch_rss and fetch_news: null means no translation.
export function resolveTargetLang(translateTo) {
  if (!translateTo || translateTo === 'none') return null;
  if (translateTo === 'ui') return localeState.id;
  return translateTo;
}
