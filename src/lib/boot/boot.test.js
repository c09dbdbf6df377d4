// @vitest-environment jsdom
import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';

const sent = [];
let loadAnswer = () => ({});
vi.mock('../shell/core.js', () => ({
  invoke: async (cmd, args) => {
    sent.push({ cmd, args });
    if (cmd === 'load_settings') return loadAnswer();
    return null;
  },
}));

const { bootSettings, scheduleAppearanceSave } = await import('./boot.js');
const { getSettings, flushAllWriters } = await import('../settings/index.js');
const { contentWidgetsState } = await import('../content/legacyContent.svelte.js');
const { themeState, setTheme, toggleMode } = await import('../theme/index.js');
const { localeState, setLocale } = await import('../i18n/locale.js');
const { tickerSettings } = await import('../tickerSettings/index.js');

const saves = () => sent.filter((c) => c.cmd === 'save_settings').map((c) => c.args.settings);

beforeEach(() => {
  sent.length = 0;
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe('boot', () => {
  it('applies the stored look, fills the document and saves nothing', async () => {
    vi.useFakeTimers();
    loadAnswer = () => ({
      theme: 'alcudia',
      mode: 'light',
      language: 'de',
      contentWidgets: { weather: { city: 'Basel' }, news: 7 },
      widgets: { count: 0, items: [] },
      ticker: { enabled: true, position: 'top', speed: 5 },
    });
    await bootSettings();
    expect([themeState.id, themeState.mode, localeState.id]).toEqual(['alcudia', 'light', 'de']);
    expect(document.documentElement.dataset).toMatchObject({ theme: 'alcudia', mode: 'light' });
    expect(localStorage.getItem('kvr.locale')).toBe('de');
    expect(getSettings().widgets).toEqual({ count: 0, items: [] });
    expect(contentWidgetsState.weather.city).toBe('Basel');
    expect(contentWidgetsState.news.country).toBe('ch');
    expect([tickerSettings.enabled, tickerSettings.position, tickerSettings.speed]).toEqual([true, 'top', 20]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()).toEqual([]);
  });

  it.each([
    ['an unknown language and theme', () => ({ language: 'xx', theme: 'nope', mode: 'sepia' })],
    ['a failed load', () => Promise.reject('refusing to read settings.json: broken')],
    ['a document that is not an object', () => null],
  ])('keeps the current look after %s', async (_, answer) => {
    setTheme('alcudia');
    setLocale('de');
    loadAnswer = answer;
    await expect(bootSettings()).resolves.toBeUndefined();
    expect([themeState.id, themeState.mode === 'sepia', localeState.id]).toEqual(['alcudia', false, 'de']);
  });
});

describe('appearance save', () => {
  it('sends one patch with theme, mode and language 400 ms after the last change', async () => {
    vi.useFakeTimers();
    setTheme('alcudia');
    scheduleAppearanceSave();
    await vi.advanceTimersByTimeAsync(150);
    toggleMode();
    scheduleAppearanceSave();
    await vi.advanceTimersByTimeAsync(150);
    setLocale('it');
    scheduleAppearanceSave();
    await vi.advanceTimersByTimeAsync(399);
    expect(saves()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves()).toEqual([{ theme: 'alcudia', mode: themeState.mode, language: 'it' }]);
  });

  it('is written at once by the flush writer when a close comes before the 400 ms', async () => {
    vi.useFakeTimers();
    setTheme('alcudia');
    setLocale('fr');
    scheduleAppearanceSave();
    await vi.advanceTimersByTimeAsync(100);
    await flushAllWriters();
    expect(saves()).toEqual([{ theme: 'alcudia', mode: themeState.mode, language: 'fr' }]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()).toHaveLength(1); // the cancelled timer does not save again
  });
});
