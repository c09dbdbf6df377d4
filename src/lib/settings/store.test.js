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
  // Drain whatever a previous test left queued.
  while (calls.length) calls.shift().resolve(null);
  await store.settingsSaved();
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

  it('tells of an unreadable settings file once, and again only after a save went through', async () => {
    const told = [];
    store.setUnreadableFileNotice(() => told.push(calls.length));
    const refusal =
      'settings.json could not be read (stream did not contain valid UTF-8) — not overwriting it. Fix or move the file; nothing has been changed.';
    const answer = async (outcome) => {
      await tick();
      const call = calls.at(-1);
      if (outcome === 'ok') call.resolve(null);
      else call.reject(outcome);
      await tick();
    };
    try {
      for (const outcome of [
        refusal,
        refusal,
        'create /home/u/Library: Permission denied',
        refusal,
        'ok',
        'create /home/u/Library: Permission denied',
        refusal,
        refusal,
        'ok',
      ]) {
        store.patchSettings({ theme: 'soller' });
        await answer(outcome);
      }
      // Told at the first refusal and at the first after the save that went through; other
      // failures tell nothing, and the chain went on through all of them.
      expect(told).toEqual([1, 7]);
      expect(calls).toHaveLength(9);
      await expect(store.settingsSaved()).resolves.toBeUndefined();
    } finally {
      store.setUnreadableFileNotice(() => {});
    }
  });

  it('goes on saving when the notice itself fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    store.setUnreadableFileNotice(() => {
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
      expect(warn).toHaveBeenCalledOnce();
    } finally {
      store.setUnreadableFileNotice(() => {});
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
