import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';

const calls = [];
vi.mock('../shell/core.js', () => ({
  invoke: async (cmd, args) => {
    calls.push({ cmd, args });
    return null;
  },
}));

/** A fresh copy of the module: its store starts at the defaults with saving not yet enabled. */
async function freshTicker() {
  vi.resetModules();
  const fresh = await import('../settings/index.js');
  const ticker = await import('./index.js');
  return { fresh, ticker };
}

const saves = () => calls.filter((c) => c.cmd === 'save_settings').map((c) => c.args.settings);

beforeEach(() => {
  vi.useFakeTimers();
  calls.length = 0;
});

afterEach(() => {
  vi.useRealTimers();
});

const defaults = {
  enabled: false,
  position: 'bottom',
  feedUrl: '',
  background: '#111827',
  textColor: '#f9fafb',
  size: 'medium',
  speed: 80,
  translateTo: 'none',
};

// A stored section and the fields it loads as (all others keep their defaults).
const storedSections = [
  ['missing section', undefined, {}],
  ['not a record', 'on', {}],
  ['every field valid', {
    enabled: true, position: 'top', feedUrl: 'https://a.test/rss', background: '#abc', textColor: '#A0B1C2',
    size: 'large', speed: 150, translateTo: 'de',
  }, {
    enabled: true, position: 'top', feedUrl: 'https://a.test/rss', background: '#abc', textColor: '#A0B1C2',
    size: 'large', speed: 150, translateTo: 'de',
  }],
  ['speed 5', { speed: 5 }, { speed: 20 }],
  ['speed 1000', { speed: 1000 }, { speed: 300 }],
  ['speed 79.6', { speed: 79.6 }, { speed: 80 }],
  ['speed text that is no number', { speed: 'fast' }, { speed: 80 }],
  ['speed text holding a number', { speed: ' 120 ' }, { speed: 120 }],
  ['speed infinite', { speed: Infinity }, { speed: 80 }],
  ['background #12', { background: '#12' }, { background: '#111827' }],
  ['background red', { background: 'red' }, { background: '#111827' }],
  ['three-digit colour with blanks', { background: '  #0f0 ', textColor: '\t#FFEEDD\n' }, { background: '#0f0', textColor: '#FFEEDD' }],
  ['colour of seven digits', { textColor: '#1234567' }, {}],
  ['position left', { position: 'left' }, { position: 'bottom' }],
  ['enabled as a text', { enabled: 'true' }, { enabled: false }],
  ['feed address of the wrong type', { feedUrl: 42 }, { feedUrl: '' }],
  ['size tiny', { size: 'tiny' }, { size: 'medium' }],
  ['size small', { size: 'small' }, { size: 'small' }],
  ['translation ui', { translateTo: 'ui' }, { translateTo: 'ui' }],
  ['translation to an unknown language', { translateTo: 'xx' }, { translateTo: 'none' }],
];

describe('loading the stored section', async () => {
  // One module for the whole table: a present section sets every field, so each case starts
  // from scratch; the two cases without a record run first, on the defaults.
  const { fresh, ticker } = await freshTicker();
  for (const [name, stored, expected] of storedSections) {
    it(name, () => {
      fresh.setSettingsSnapshot(stored === undefined ? {} : { ticker: stored });
      ticker.loadTickerSettings();
      expect({ ...ticker.tickerSettings }).toEqual({ ...defaults, ...expected });
    });
  }
});

describe('saving', () => {
  it('saves nothing before the section was loaded, also on flush', async () => {
    const { fresh, ticker } = await freshTicker();
    ticker.updateTicker({ enabled: true });
    await fresh.flushAllWriters();
    await vi.runAllTimersAsync();
    expect(saves()).toEqual([]);
    expect(ticker.tickerSettings.enabled).toBe(true);
  });

  it('writes the whole section once, 250 ms after the last of a burst of changes', async () => {
    const { fresh, ticker } = await freshTicker();
    fresh.setSettingsSnapshot({ ticker: { feedUrl: 'https://a.test/rss', extra: 1 } });
    ticker.loadTickerSettings();
    for (let speed = 100; speed <= 140; speed += 5) {
      ticker.updateTicker({ speed });
      await vi.advanceTimersByTimeAsync(100);
    }
    ticker.updateTicker({ speed: 999, background: '#000' });
    await vi.advanceTimersByTimeAsync(249);
    expect(saves()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await fresh.settingsSaved();
    expect(saves()).toEqual([{ ticker: { ...defaults, feedUrl: 'https://a.test/rss', speed: 300, background: '#000' } }]);
    expect(fresh.getSettings().ticker.speed).toBe(300);
  });

  it('the flush writer saves a pending change at once, and only then', async () => {
    const { fresh, ticker } = await freshTicker();
    ticker.loadTickerSettings();
    await fresh.flushAllWriters();
    expect(saves()).toEqual([]);
    ticker.updateTicker({ enabled: true, position: 'top' });
    await fresh.flushAllWriters();
    expect(saves()).toEqual([{ ticker: { ...defaults, enabled: true, position: 'top' } }]);
    await vi.runAllTimersAsync();
    expect(saves()).toHaveLength(1);
  });
});

