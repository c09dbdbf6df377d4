// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  initLocale,
  localeNames,
  localeState,
  localeStorageKey,
  locales,
  normalizeTranslateTo,
  resolveTargetLang,
  setLocale,
} from './locale.js';
import { uiText } from './uiText.js';

const lang = () => document.documentElement.getAttribute('lang');

beforeEach(() => {
  localeState.id = 'en';
  localStorage.clear();
  document.documentElement.setAttribute('lang', 'en');
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('languages', () => {
  it('lists the seven ids in order, each named in itself', () => {
    expect(locales).toEqual(['en', 'de', 'es', 'fr', 'it', 'nl', 'pt']);
    expect(locales.map((id) => localeNames[id])).toEqual([
      'English', 'Deutsch', 'Español', 'Français', 'Italiano', 'Nederlands', 'Português',
    ]);
    expect(localeStorageKey).toBe('kvr.locale');
  });
});

describe('initLocale', () => {
  it.each([
    ['fr', 'fr'],
    ['nl', 'nl'],
    ['klingon', 'en'],
    ['FR', 'en'],
    ['', 'en'],
  ])('stored %j makes the language %j and sets lang', (stored, expected) => {
    localStorage.setItem(localeStorageKey, stored);
    document.documentElement.setAttribute('lang', stored); // as the pre-paint script left it
    initLocale();
    expect(localeState.id).toBe(expected);
    expect(lang()).toBe(expected);
  });

  it('keeps the current language when nothing or nothing readable is stored', () => {
    localeState.id = 'it';
    initLocale();
    expect(localeState.id).toBe('it');
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    document.documentElement.setAttribute('lang', 'xx');
    initLocale();
    expect(localeState.id).toBe('it');
    expect(lang()).toBe('it');
  });
});

describe('setLocale', () => {
  it('makes a known id current, stores it and sets lang', () => {
    setLocale('es');
    expect(localeState.id).toBe('es');
    expect(localStorage.getItem(localeStorageKey)).toBe('es');
    expect(lang()).toBe('es');
    expect(uiText('common.cancel')).toBe('Cancelar');
  });

  it.each(['xx', 'DE', '', undefined, null, 7])('ignores %j', (id) => {
    setLocale('nl');
    setLocale(id);
    expect(localeState.id).toBe('nl');
    expect(localStorage.getItem(localeStorageKey)).toBe('nl');
    expect(lang()).toBe('nl');
  });

  it('still switches when storage cannot be written', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    setLocale('pt');
    expect(localeState.id).toBe('pt');
    expect(lang()).toBe('pt');
  });

  it('lets the settings document win over the stored language after boot', () => {
    localStorage.setItem(localeStorageKey, 'fr');
    initLocale();
    expect(uiText('common.close')).toBe('Fermer');
    setLocale('de'); // the boot step with the document's language
    expect(uiText('common.close')).toBe('Schließen');
    expect(localStorage.getItem(localeStorageKey)).toBe('de');
  });
});

describe('translation setting', () => {
  it.each([
    ['none', 'none'],
    ['ui', 'ui'],
    ['en', 'en'],
    ['pt', 'pt'],
    ['EN', 'none'],
    ['xx', 'none'],
    ['', 'none'],
    [undefined, 'none'],
    [null, 'none'],
    [3, 'none'],
    [{}, 'none'],
  ])('normalizeTranslateTo(%j) is %j', (value, expected) => {
    expect(normalizeTranslateTo(value)).toBe(expected);
  });

  it('resolves the target language at the moment of the call', () => {
    setLocale('nl');
    expect(resolveTargetLang('ui')).toBe('nl');
    setLocale('it');
    expect(resolveTargetLang('ui')).toBe('it');
    expect(resolveTargetLang('fr')).toBe('fr');
    for (const none of ['', 'none', undefined, null]) expect(resolveTargetLang(none)).toBeNull();
  });
});
