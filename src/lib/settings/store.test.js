import { describe, it, expect, vi, beforeEach } from 'vitest';

// The bridge test double: every save is held until the test answers it.
const calls = [];
vi.mock('../shell/core.js', () => ({
  invoke: (cmd, args) =>
    new Promise((resolve, reject) => {
      calls.push({ cmd, args, resolve, reject });
    }),
}));

const store = await import('./store.js');

const tick = () => new Promise((r) => setTimeout(r, 0));

beforeEach(async () => {
  // Drain whatever a previous test left queued or still to be sent again.
  const flushing = store.flushAllWriters();
  for (let round = 0; round < 5; round += 1) {
    await tick();
    while (calls.length) calls.shift().resolve(null);
  }
  await flushing;
  calls.length = 0;
  store.setSettingsSnapshot({});
});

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
    const told = [];
    store.setSaveNotice((...what) => told.push([calls.length, ...what]));
    const refusal =
      'settings.json could not be read (stream did not contain valid UTF-8) — not overwriting it. Fix or move the file; nothing has been changed.';
    const full = 'write /home/u/settings.json.7.0.tmp: No space left on device (os error 28)';
    const answer = async (outcome) => {
      await tick();
      const call = calls.at(-1);
      if (outcome === 'ok') call.resolve(null);
      else call.reject(outcome);
      await tick();
    };
    try {
      for (const outcome of [refusal, refusal, full, 'ok', 'ok', full, refusal, full, 'ok']) {
        store.patchSettings({ theme: 'soller' });
        await answer(outcome);
      }
      // The first failure of a run is told (the refusal of an unreadable file as such), and the
      // first save through after it; the chain went on through every failure.
      expect(told).toEqual([
        [1, 'unreadable', refusal],
        [4, 'saved'],
        [6, 'failed', full],
        [9, 'saved'],
      ]);
      expect(calls).toHaveLength(9);
      await expect(store.settingsSaved()).resolves.toBeUndefined();
    } finally {
      store.setSaveNotice(() => {});
    }
  });

  it('sends a failed change again, with later saves and on its own at a slowing, bounded pace', async () => {
    vi.useFakeTimers();
    const told = [];
    store.setSaveNotice((kind) => told.push(kind));
    const refuse = async () => {
      await vi.advanceTimersByTimeAsync(0);
      calls.at(-1).reject('create /home/u/Library: Read-only file system (os error 30)');
      await vi.advanceTimersByTimeAsync(0);
    };
    // When each retry left, counted from the failure before it.
    const waitForRetry = async () => {
      const before = calls.length;
      let waited = 0;
      while (calls.length === before && waited <= store.longestRetryMs) {
        await vi.advanceTimersByTimeAsync(100);
        waited += 100;
      }
      return waited;
    };
    try {
      store.patchSettings({ mode: 'light', theme: 'soller' });
      await refuse();
      // A later change fails as well: the retries send every key not saved, with its last value.
      store.patchSettings({ theme: 'illetes' });
      await vi.advanceTimersByTimeAsync(0);
      expect(calls.at(-1).args.settings).toEqual({ theme: 'illetes' });
      await refuse();
      const waits = [];
      for (let n = 0; n < 8; n += 1) {
        waits.push(await waitForRetry());
        expect(calls.at(-1).args.settings).toEqual({ mode: 'light', theme: 'illetes' });
        await refuse();
      }
      // Each wait at least as long as the one before, none beyond the bound.
      expect(waits[0]).toBeGreaterThanOrEqual(store.firstRetryMs);
      for (let n = 1; n < waits.length; n += 1) expect(waits[n]).toBeGreaterThanOrEqual(waits[n - 1]);
      expect(waits.at(-1)).toBeLessThanOrEqual(store.longestRetryMs);
      expect(waits.at(-1)).toBeGreaterThan(waits[0]);
      expect(told).toEqual(['failed']);

      // The close handshake's flush sends it at once; once through, it is told and not sent again.
      const flushing = store.flushAllWriters();
      await vi.advanceTimersByTimeAsync(0);
      expect(calls.at(-1).args.settings).toEqual({ mode: 'light', theme: 'illetes' });
      calls.at(-1).resolve(null);
      await flushing;
      expect(told).toEqual(['failed', 'saved']);
      const sent = calls.length;
      await vi.advanceTimersByTimeAsync(store.longestRetryMs * 2);
      expect(calls).toHaveLength(sent);
      store.patchSettings({ language: 'de' });
      await vi.advanceTimersByTimeAsync(0);
      expect(calls.at(-1).args.settings).toEqual({ language: 'de' });
      calls.at(-1).resolve(null);
      await store.settingsSaved();
    } finally {
      store.setSaveNotice(() => {});
      vi.useRealTimers();
    }
  });

  it('keeps sending a key that fails while other keys are saved, until a later save carries it', async () => {
    vi.useFakeTimers();
    const told = [];
    store.setSaveNotice((kind) => told.push(kind));
    const answer = async (outcome) => {
      await vi.advanceTimersByTimeAsync(0);
      if (outcome === 'ok') calls.at(-1).resolve(null);
      else calls.at(-1).reject(outcome);
      await vi.advanceTimersByTimeAsync(0);
    };
    const tooBig = 'settings larger than 64 MiB — not saved; nothing has been changed.';
    try {
      store.patchSettings({ notes: 'huge' });
      await answer(tooBig);
      store.patchSettings({ theme: 'soller' });
      await answer('ok');
      expect(calls.at(-1).args.settings).toEqual({ theme: 'soller' });
      await vi.advanceTimersByTimeAsync(store.firstRetryMs);
      expect(calls.at(-1).args.settings).toEqual({ notes: 'huge' });
      await answer(tooBig);
      expect(told).toEqual(['failed']);
      // The key saved with a value that fits is no longer sent again, and the user is told.
      store.patchSettings({ notes: 'small' });
      await answer('ok');
      expect(told).toEqual(['failed', 'saved']);
      const sent = calls.length;
      await vi.advanceTimersByTimeAsync(store.longestRetryMs * 2);
      expect(calls).toHaveLength(sent);
    } finally {
      store.setSaveNotice(() => {});
      vi.useRealTimers();
    }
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
      store.setSaveNotice(() => {});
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
    const removers = [slow, quick, failing].map(store.registerFlushWriter);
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
    removers.forEach((r) => r());
    warn.mockRestore();
  });
});

describe('flush during a busy chain', () => {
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
});
