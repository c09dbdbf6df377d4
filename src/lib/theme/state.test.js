// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

// Each test gets a fresh module, so themeState starts from its defaults.
async function load() {
  vi.resetModules();
  const theme = await import('./index.js');
  const scheduled = vi.fn();
  theme.onThemeApplied(scheduled);
  return { ...theme, scheduled };
}

const root = () => document.documentElement;
const attrs = () => [root().getAttribute('data-theme'), root().getAttribute('data-mode')];

beforeEach(() => {
  localStorage.clear();
  for (const link of document.querySelectorAll('link[data-theme-sheet]')) link.remove();
  vi.restoreAllMocks();
  root().setAttribute('data-theme', 'illetes');
  root().setAttribute('data-mode', 'dark');
});

describe('initTheme', () => {
  it.each([
    ['nothing stored', {}, ['illetes', 'dark']],
    ['a known theme and light mode', { 'kvr.theme': 'manacor', 'kvr.mode': 'light' }, ['manacor', 'light']],
    ['an unknown theme and an odd mode', { 'kvr.theme': 'nowhere', 'kvr.mode': 'Light' }, ['illetes', 'dark']],
    ['an empty theme', { 'kvr.theme': '', 'kvr.mode': 'dark' }, ['illetes', 'dark']],
  ])('with %s', async (_, stored, expected) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    // What the pre-paint script may have written unchecked is corrected on mount.
    root().setAttribute('data-theme', stored['kvr.theme'] ?? 'illetes');
    const { initTheme, themeState, scheduled } = await load();
    initTheme();
    expect([themeState.id, themeState.mode]).toEqual(expected);
    expect(attrs()).toEqual(expected);
    expect(scheduled).toHaveBeenCalledTimes(1);
  });

  it('keeps the defaults and still applies when storage cannot be read', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    root().setAttribute('data-theme', 'broken');
    const { initTheme, themeState } = await load();
    initTheme();
    expect([themeState.id, themeState.mode]).toEqual(['illetes', 'dark']);
    expect(attrs()).toEqual(['illetes', 'dark']);
  });
});

describe('changes', () => {
  it('setTheme applies and stores a known id and ignores an unknown one', async () => {
    const { setTheme, themeState, scheduled } = await load();
    setTheme('sineu');
    expect([themeState.id, localStorage.getItem('kvr.theme'), localStorage.getItem('kvr.mode')]).toEqual(['sineu', 'sineu', 'dark']);
    expect(attrs()).toEqual(['sineu', 'dark']);
    setTheme('Sineu');
    setTheme(undefined);
    expect([themeState.id, localStorage.getItem('kvr.theme')]).toEqual(['sineu', 'sineu']);
    expect(scheduled).toHaveBeenCalledTimes(1);
  });

  it('toggleMode flips dark and light; setMode takes only the two modes', async () => {
    const { toggleMode, setMode, themeState } = await load();
    toggleMode();
    expect([themeState.mode, localStorage.getItem('kvr.mode'), attrs()[1]]).toEqual(['light', 'light', 'light']);
    toggleMode();
    expect(attrs()[1]).toBe('dark');
    setMode('light');
    expect(attrs()[1]).toBe('light');
    setMode('sepia');
    expect([themeState.mode, localStorage.getItem('kvr.mode')]).toEqual(['light', 'light']);
  });

  it('still applies when storage cannot be written', async () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const { setTheme, toggleMode, themeState, scheduled } = await load();
    setTheme('deia');
    toggleMode();
    expect([themeState.id, themeState.mode]).toEqual(['deia', 'light']);
    expect(attrs()).toEqual(['deia', 'light']);
    expect(scheduled).toHaveBeenCalledTimes(2);
  });

  it('keeps the current look until the sheet of the new theme has loaded', async () => {
    // The page shows illetes from its loaded sheet; sineu's sheet is linked on the switch.
    const shown = document.createElement('link');
    shown.dataset.themeSheet = 'illetes';
    Object.defineProperty(shown, 'sheet', { value: {} });
    document.head.appendChild(shown);
    const { setTheme, themeState, scheduled } = await load();
    setTheme('sineu');
    setTheme('manacor');
    setTheme('sineu');
    const linked = [...document.querySelectorAll('link[data-theme-sheet]')].map((l) => l.dataset.themeSheet);
    expect(linked).toEqual(['illetes', 'sineu', 'manacor']);
    expect([themeState.id, attrs()[0], scheduled.mock.calls.length]).toEqual(['sineu', 'illetes', 0]);
    // The stale switch to manacor does not come through once its sheet is there.
    document.querySelector('link[data-theme-sheet=manacor]').dispatchEvent(new Event('load'));
    expect(attrs()[0]).toBe('illetes');
    document.querySelector('link[data-theme-sheet=sineu]').dispatchEvent(new Event('error'));
    expect(attrs()[0]).toBe('sineu');
    expect(scheduled).toHaveBeenCalled();
  });
});
