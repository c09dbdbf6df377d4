import { describe, it, expect, vi } from 'vitest';

// The key the core hands to the page, and the native handler, as they stand before the page's
// scripts run.
const key = '9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08';
const posted = [];
const answers = { app_version: '{"ok":"35.1030"}', save_settings: '{"err":"settings.json could not be read"}' };
Object.defineProperty(globalThis, '__velmorantBridgeKey', { value: key, configurable: true });
vi.stubGlobal('webkit', {
  messageHandlers: {
    velmorant: {
      postMessage: async (msg) => {
        posted.push(msg);
        return answers[msg.cmd] ?? `{"err":"Command ${msg.cmd} not found"}`;
      },
    },
  },
});

const { invoke } = await import('./core.js');

describe('the page side of the bridge', () => {
  it('takes the key out of reach once it has read it', () => {
    expect(Object.getOwnPropertyDescriptor(globalThis, '__velmorantBridgeKey')).toBeUndefined();
    expect(globalThis.__velmorantBridgeKey).toBeUndefined();
  });

  it('sends the key with every command and answers with the core’s value or text', async () => {
    await expect(invoke('app_version')).resolves.toBe('35.1030');
    await expect(invoke('save_settings', { settings: { theme: 'soller' } })).rejects.toBe(
      'settings.json could not be read',
    );
    await expect(invoke('no_such')).rejects.toBe('Command no_such not found');
    expect(posted).toEqual([
      { cmd: 'app_version', args: {}, key },
      { cmd: 'save_settings', args: { settings: { theme: 'soller' } }, key },
      { cmd: 'no_such', args: {}, key },
    ]);
  });
});

describe('a message nested deeper than the core reads', () => {
  const nested = (levels) => {
    let v = 1;
    for (let i = 0; i < levels; i++) v = i % 2 ? [v] : { v };
    return v;
  };

  it('is refused with the core’s own text without being posted, however deep', async () => {
    posted.length = 0;
    // The message and its arguments are two levels; 254 more are the deepest the core reads.
    await expect(invoke('app_version', { pad: nested(254) })).resolves.toBe('35.1030');
    for (const levels of [255, 600, 200000])
      await expect(invoke('app_version', { pad: nested(levels) })).rejects.toBe(
        'malformed command message: nested deeper than 256 levels',
      );
    expect(posted.length).toBe(1);
  });

  it('is told apart from a wide one and from large binary data', async () => {
    posted.length = 0;
    const wide = { list: Array.from({ length: 100000 }, (_, i) => ({ i, tags: [i] })), bytes: new Uint8Array(1 << 20) };
    await expect(invoke('app_version', wide)).resolves.toBe('35.1030');
    expect(posted.length).toBe(1);
  });
});
