import { describe, it, expect, vi } from 'vitest';

const sent = [];
let openAnswer = async () => null;
vi.mock('../shell/core.js', () => ({
  invoke: (cmd, args) => {
    sent.push({ cmd, args });
    return openAnswer();
  },
}));
const { groupSerial, openMakerSite } = await import('./about.js');

describe('About helpers', () => {
  it.each([
    ['ZARI565d240f5343e625ae579a4d', 'ZARI-565d-240f-5343-e625-ae57-9a4d'],
    ['ZARI', 'ZARI'],
    ['ABCDE', 'ABCD-E'],
    ['ABCDEFGH', 'ABCD-EFGH'],
    ['—', '—'],
    ['', ''],
  ])('%j shows as %j', (serial, shown) => {
    expect(groupSerial(serial)).toBe(shown);
  });

  it('opens the maker site over https and only warns when that fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    openAnswer = () => Promise.reject('xdg-open failed');
    await expect(openMakerSite()).resolves.toBeUndefined();
    expect(sent).toEqual([{ cmd: 'open_url', args: { url: 'https://brenquista.de' } }]);
    expect(warn.mock.calls).toEqual([['open url failed', 'xdg-open failed']]);
    warn.mockRestore();
  });
});
