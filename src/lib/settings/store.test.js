import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';

// The bridge test double: every save is held until the test answers it.
const calls = [];
vi.mock('../shell/core.js', () => ({
  invoke: (cmd, args) =>
    new Promise((resolve, reject) => {
      calls.push({ cmd, args, resolve, reject });
    }),
}));

// Each test has a store of its own, on a clock of its own: nothing one test leaves queued, told
// or timed reaches the next.
let store;
beforeEach(async () => {
  vi.useFakeTimers();
  vi.resetModules();
  calls.length = 0;
  store = await import('./store.js');
});
afterEach(() => {
  vi.useRealTimers();
});

const tick = () => vi.advanceTimersByTimeAsync(0);

/** Answers the last save sent: 'ok' or the core's refusal text. */
async function answer(outcome) {
  await tick();
  if (outcome === 'ok') calls.at(-1).resolve(null);
  else calls.at(-1).reject(outcome);
  await tick();
}

/** Records the notices of the store as [kind, …]. */
function notices() {
  const told = [];
  store.setSaveNotice((...what) => told.push(what));
  return told;
}

/** How long, from now, until the next save leaves (at most `limit` ms, in steps of 100 ms). */
async function untilNextSave(limit = store.longestRetryMs) {
  const before = calls.length;
  let waited = 0;
  while (calls.length === before && waited <= limit) {
    await vi.advanceTimersByTimeAsync(100);
    waited += 100;
  }
  return calls.length === before ? Infinity : waited;
}

const refusals = {
  unreadable:
    'settings.json could not be read (stream did not contain valid UTF-8) — not overwriting it. Fix or move the file; nothing has been changed.',
  tooLarge: 'settings larger than 64 MiB — not saved; nothing has been changed.',
  tooDeep: 'settings nested deeper than 256 levels — not saved; nothing has been changed.',
  messageTooLarge: 'command message refused: larger than 201326592 characters',
  messageTooDeep: 'malformed command message: nested deeper than 256 levels',
  diskFull: 'write /home/u/settings.json.7.0.tmp: No space left on device (os error 28)',
  readOnly: 'create /home/u/Library: Read-only file system (os error 30)',
};

describe('save chain', () => {
  it('applies patches at once and sends them one after another, in order', async () => {
    store.patchSettings({ theme: 'alcudia' });
    store.patchSettings({ mode: 'light' });
    expect(store.getSettings()).toMatchObject({ theme: 'alcudia', mode: 'light' });
    await tick();
    expect(calls.map((c) => c.args)).toEqual([{ settings: { theme: 'alcudia' } }]);
    calls[0].resolve(null);
    await tick();
    expect(calls.map((c) => c.args.settings)).toEqual([{ theme: 'alcudia' }, { mode: 'light' }]);
    expect(calls.every((c) => c.cmd === 'save_settings')).toBe(true);
    calls[1].resolve(null);
    await store.settingsSaved();
  });

  it('goes on after a rejected save and reports nothing to the caller', async () => {
    expect(store.patchSettings({ widgets: { count: 0, items: [] } })).toBeUndefined();
    store.patchSettings({ ticker: { enabled: true } });
    await tick();
    calls[0].reject('refusing to overwrite settings.json');
    await tick();
    expect(calls).toHaveLength(2);
    calls[1].resolve(null);
    await expect(store.settingsSaved()).resolves.toBeUndefined();
    expect(store.getSettings().widgets).toEqual({ count: 0, items: [] });
  });

  it('tells of a failed save once, and of the save that then goes through', async () => {
    const told = notices();
    const { unreadable, diskFull } = refusals;
    const seen = [];
    for (const outcome of [unreadable, unreadable, diskFull, 'ok', 'ok', diskFull, unreadable, diskFull, 'ok']) {
      store.patchSettings({ theme: 'soller' });
      await answer(outcome);
      seen.push(told.length);
    }
    // The first failure of a run is told (the refusal of an unreadable file as such), and the
    // first save through after it; the chain went on through every failure.
    expect(told).toEqual([['unreadable', unreadable], ['saved'], ['failed', diskFull], ['saved']]);
    expect(seen).toEqual([1, 1, 1, 2, 2, 3, 3, 3, 4]);
    expect(calls).toHaveLength(9);
    await expect(store.settingsSaved()).resolves.toBeUndefined();
  });

  it('sends a failed change again, with later saves and on its own at a slowing, bounded pace', async () => {
    const told = notices();
    store.patchSettings({ mode: 'light', theme: 'soller' });
    await answer(refusals.readOnly);
    // A later change fails as well: the retries send every key not saved, with its last value.
    store.patchSettings({ theme: 'illetes' });
    await tick();
    expect(calls.at(-1).args.settings).toEqual({ theme: 'illetes' });
    await answer(refusals.readOnly);
    const waits = [];
    for (let n = 0; n < 8; n += 1) {
      waits.push(await untilNextSave());
      expect(calls.at(-1).args.settings).toEqual({ mode: 'light', theme: 'illetes' });
      await answer(refusals.readOnly);
    }
    // Each wait at least as long as the one before, none beyond the bound.
    expect(waits[0]).toBeGreaterThanOrEqual(store.firstRetryMs);
    for (let n = 1; n < waits.length; n += 1) expect(waits[n]).toBeGreaterThanOrEqual(waits[n - 1]);
    expect(waits.at(-1)).toBeLessThanOrEqual(store.longestRetryMs);
    expect(waits.at(-1)).toBeGreaterThan(waits[0]);
    expect(told).toEqual([['failed', refusals.readOnly]]);

    // The close handshake's flush sends it at once; once through, it is told and not sent again.
    const flushing = store.flushAllWriters();
    await tick();
    expect(calls.at(-1).args.settings).toEqual({ mode: 'light', theme: 'illetes' });
    calls.at(-1).resolve(null);
    await flushing;
    expect(told).toEqual([['failed', refusals.readOnly], ['saved']]);
    expect(store.unsavedSettings()).toEqual([]);
    expect(await untilNextSave(store.longestRetryMs * 2)).toBe(Infinity);
    store.patchSettings({ language: 'de' });
    await tick();
    expect(calls.at(-1).args.settings).toEqual({ language: 'de' });
    calls.at(-1).resolve(null);
    await store.settingsSaved();
  });

  it('starts the pace afresh after a save went through: the next failure waits the first delay again', async () => {
    const slowedDown = async (key) => {
      store.patchSettings({ [key]: 1 });
      await answer(refusals.diskFull);
      for (let n = 0; n < 4; n += 1) {
        await untilNextSave();
        await answer(refusals.diskFull);
      }
    };
    // Four retries failed: the next one waits well beyond the first delay.
    await slowedDown('theme');
    expect(await untilNextSave()).toBeGreaterThan(4 * store.firstRetryMs);
    // It goes through; the next failure of another change is tried the first delay later.
    await answer('ok');
    store.patchSettings({ mode: 'dark' });
    await answer(refusals.diskFull);
    const wait = await untilNextSave();
    expect(wait).toBeGreaterThanOrEqual(store.firstRetryMs);
    expect(wait).toBeLessThan(2 * store.firstRetryMs);
    expect(calls.at(-1).args.settings).toEqual({ mode: 'dark' });
    await answer('ok');

    // While a change still waits, far into the pace, another save goes through: the disk takes
    // saves again, and the change waiting goes with the first delay, not the long one.
    await slowedDown('language');
    store.patchSettings({ ticker: { enabled: true } });
    await answer('ok');
    const soon = await untilNextSave();
    expect(soon).toBeLessThanOrEqual(store.firstRetryMs);
    expect(calls.at(-1).args.settings).toEqual({ language: 1 });
  });

  it('goes on saving when the notice itself fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    store.setSaveNotice(() => {
      throw new Error('no toaster');
    });
    try {
      store.patchSettings({ theme: 'a' });
      store.patchSettings({ theme: 'b' });
      await tick();
      calls[0].reject('settings.json could not be read (x) — not overwriting it.');
      await tick();
      expect(calls.map((c) => c.args.settings)).toEqual([{ theme: 'a' }, { theme: 'b' }]);
      calls[1].resolve(null);
      await store.settingsSaved();
      expect(warn).toHaveBeenCalledTimes(2);
    } finally {
      warn.mockRestore();
    }
  });

  it('sends a copy of the patch, so later changes to the caller object do not leak in', async () => {
    const patch = { theme: 'a' };
    store.patchSettings(patch);
    patch.theme = 'b';
    patch.extra = 1;
    await tick();
    expect(calls[0].args.settings).toEqual({ theme: 'a' });
    calls[0].resolve(null);
  });

  it('hands out copies of the document that cannot change it', () => {
    store.setSettingsSnapshot({ theme: 'x', system: { appTitle: 'T' } });
    const copy = store.getSettings();
    copy.theme = 'changed';
    expect(store.getSettings().theme).toBe('x');
  });
});

describe('what a retry could change', () => {
  // A change refused, then time passes and the window closes: which refusals are sent again.
  it.each([
    ['settings.json cannot be read', refusals.unreadable, 'unreadable', false],
    ['the document is over the size limit', refusals.tooLarge, 'limit', false],
    ['the document is nested too deep', refusals.tooDeep, 'limit', false],
    ['the message is over the bridge limit', refusals.messageTooLarge, 'limit', false],
    ['the message is nested deeper than the bridge reads', refusals.messageTooDeep, 'limit', false],
    ['the disk is full', refusals.diskFull, 'failed', true],
    ['the folder is read-only', refusals.readOnly, 'failed', true],
  ])('when %s', async (_, refusal, kind, retried) => {
    const told = notices();
    const wall = { count: 1, items: [{ id: 'w1', kind: 'clock' }] };
    store.patchSettings({ widgets: wall });
    await answer(refusal);
    expect(told).toEqual([[kind, refusal]]);
    expect(store.unsavedSettings()).toEqual([{ key: 'widgets', reason: refusal, kind }]);

    // Meanwhile the file reads and takes saves again (repaired, room made).
    const sent = calls.length;
    const wait = await untilNextSave(store.longestRetryMs * 2);
    const flushing = store.flushAllWriters();
    await tick();
    if (retried) {
      expect(wait).toBe(store.firstRetryMs);
      expect(calls.at(-1).args.settings).toEqual({ widgets: wall });
      calls.at(-1).resolve(null);
      await flushing;
      expect(told.at(-1)).toEqual(['saved']);
      expect(store.unsavedSettings()).toEqual([]);
      return;
    }
    // Neither the pace nor the close handshake's flush sends it: the file is left as it is.
    expect(wait).toBe(Infinity);
    await flushing;
    expect(calls).toHaveLength(sent);
    expect(store.unsavedSettings()).toEqual([{ key: 'widgets', reason: refusal, kind }]);

    // The key changes again: it is saved as any other.
    const mine = { count: 0, items: [] };
    store.patchSettings({ widgets: mine });
    await tick();
    expect(calls.at(-1).args.settings).toEqual({ widgets: mine });
    await answer('ok');
    expect(told.at(-1)).toEqual(['saved']);
    expect(store.unsavedSettings()).toEqual([]);
    expect(await untilNextSave(store.longestRetryMs * 2)).toBe(Infinity);
  });

  it('writes no factory wall over a file repaired while its saves were refused', async () => {
    const told = notices();
    // A first start on a file that cannot be read: the page seeds the factory wall.
    store.patchSettings({ widgets: { count: 2, items: [] } });
    store.patchSettings({ dashboardPresets: [{ id: 'p1' }], dashboardCurrentPresetId: 'p1' });
    store.patchSettings({ dashboardLayout: { grid: 'factory' } });
    for (let n = 0; n < 3; n += 1) await answer(refusals.unreadable);
    // A change made while the file still cannot be read is refused the same way.
    store.patchSettings({ theme: 'soller' });
    await answer(refusals.unreadable);
    expect(told).toEqual([['unreadable', refusals.unreadable]]);

    // The user repairs the file. Time passes, the window closes: nothing is sent.
    const sent = calls.length;
    await vi.advanceTimersByTimeAsync(store.longestRetryMs * 3);
    const flushing = store.flushAllWriters();
    await tick();
    expect(calls).toHaveLength(sent);
    await flushing;

    // A key the user changes now is saved as any other, and saves working again is told; what
    // was refused stays listed for the close handshake to tell of.
    store.patchSettings({ mode: 'light' });
    await tick();
    expect(calls.at(-1).args.settings).toEqual({ mode: 'light' });
    await answer('ok');
    expect(told).toEqual([['unreadable', refusals.unreadable], ['saved']]);
    expect(store.unsavedSettings().map((u) => u.key)).toEqual([
      'widgets',
      'dashboardPresets',
      'dashboardCurrentPresetId',
      'dashboardLayout',
      'theme',
    ]);
    expect(store.unsavedSettings().every((u) => u.kind === 'unreadable')).toBe(true);
    await store.flushAllWriters();
    expect(calls).toHaveLength(sent + 1);
  });

  it('sends each key of a save over the limit on its own: the ones that fit are saved', async () => {
    const told = notices();
    store.patchSettings({ dashboardPresets: ['huge'], dashboardCurrentPresetId: 'p1', dashboardStartupPresetId: null });
    await answer(refusals.tooLarge);
    await answer(refusals.tooLarge);
    await answer('ok');
    await answer('ok');
    expect(calls.map((c) => c.args.settings)).toEqual([
      { dashboardPresets: ['huge'], dashboardCurrentPresetId: 'p1', dashboardStartupPresetId: null },
      { dashboardPresets: ['huge'] },
      { dashboardCurrentPresetId: 'p1' },
      { dashboardStartupPresetId: null },
    ]);
    expect(store.unsavedSettings()).toEqual([{ key: 'dashboardPresets', reason: refusals.tooLarge, kind: 'limit' }]);
    // What is too large is told, and saves going through meanwhile are no news while it waits.
    expect(told).toEqual([['limit', refusals.tooLarge]]);
    expect(await untilNextSave(store.longestRetryMs * 2)).toBe(Infinity);
    store.patchSettings({ dashboardPresets: ['small'] });
    await answer('ok');
    expect(told).toEqual([['limit', refusals.tooLarge], ['saved']]);
  });
});

describe('flush writers', () => {
  it('runs every writer at once, counts failures, then waits for the chain', async () => {
    const order = [];
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    let releaseSlow;
    const slow = () =>
      new Promise((r) => {
        order.push('slow started');
        releaseSlow = () => {
          store.patchSettings({ widgets: { count: 1, items: [] } });
          order.push('slow done');
          r();
        };
      });
    const quick = () => {
      order.push('quick');
      store.patchSettings({ theme: 'q' });
    };
    const failing = () => {
      order.push('failing');
      throw new Error('disk gone');
    };
    [slow, quick, failing].forEach(store.registerFlushWriter);
    const gone = store.registerFlushWriter(() => order.push('removed writer ran'));
    gone();

    let flushed = false;
    const flushing = store.flushAllWriters().then(() => (flushed = true));
    await tick();
    expect(order).toEqual(['slow started', 'quick', 'failing']);
    calls[0].resolve(null); // the quick writer's save
    await tick();
    expect(flushed).toBe(false); // the slow writer has not settled
    releaseSlow();
    await tick();
    expect(flushed).toBe(false); // its save is still in the chain
    expect(calls[1].args.settings).toEqual({ widgets: { count: 1, items: [] } });
    calls[1].resolve(null);
    await flushing;
    expect(warn).toHaveBeenCalledWith(
      'shutdown: 1 of 3 writer(s) failed to flush',
      [expect.objectContaining({ message: 'disk gone' })],
    );
    warn.mockRestore();
  });

  it('also waits for saves queued while the chain drains', async () => {
    store.patchSettings({ a: 1 });
    let done = false;
    const flushing = store.flushAllWriters().then(() => (done = true));
    await tick();
    store.patchSettings({ b: 2 }); // e.g. a timer firing during the drain
    calls[0].resolve(null);
    await tick();
    expect(done).toBe(false);
    calls[1].resolve(null);
    await flushing;
    expect(calls.map((c) => c.args.settings)).toEqual([{ a: 1 }, { b: 2 }]);
  });

  it('leaves what the flush could not save listed, with the reason', async () => {
    store.patchSettings({ dashboardLayout: { grid: 'before' } });
    await answer('ok');
    store.registerFlushWriter(() => store.patchSettings({ dashboardLayout: { grid: 'dragged' } }));
    const flushing = store.flushAllWriters();
    await answer(refusals.diskFull);
    await flushing;
    expect(store.unsavedSettings()).toEqual([{ key: 'dashboardLayout', reason: refusals.diskFull, kind: 'failed' }]);
  });
});
