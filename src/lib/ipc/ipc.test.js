// @vitest-environment jsdom
import { describe, it, expect, vi, beforeEach } from 'vitest';

const sent = [];
vi.mock('../shell/core.js', () => ({
  invoke: async (cmd, args) => {
    sent.push({ cmd, args });
    if (args.path === '/missing.html') throw 'read /missing.html: No such file';
    return null;
  },
}));

const ipc = await import('./index.js');

beforeEach(() => {
  sent.length = 0;
  document.documentElement.removeAttribute('data-mode');
});

describe('argument objects', () => {
  it.each([
    ['fetchRss', ['https://a.test/feed'], 'fetch_rss', { url: 'https://a.test/feed', targetLang: null, titlesOnly: false }],
    ['fetchRss', ['u', 'de', true], 'fetch_rss', { url: 'u', targetLang: 'de', titlesOnly: true }],
    ['fetchNews', [['a', 'b'], 8], 'fetch_news', { urls: ['a', 'b'], count: 8, targetLang: null }],
    ['startLevelmeter', ['w1', ''], 'start_levelmeter', { widgetId: 'w1', device: null }],
    ['startLevelmeter', ['w1'], 'start_levelmeter', { widgetId: 'w1', device: null }],
    ['startLevelmeter', ['w1', 'Mic'], 'start_levelmeter', { widgetId: 'w1', device: 'Mic' }],
    ['saveSettings', [{ theme: 'x' }], 'save_settings', { settings: { theme: 'x' } }],
    ['runUpdate', ['u', 'ab12'], 'run_update', { url: 'u', sha256: 'ab12' }],
    ['ollamaSetConfig', ['h:1', 'm'], 'ollama_set_config', { host: 'h:1', model: 'm' }],
    ['notesWrite', ['/n.html', '<p>', 'ab'], 'notes_write', { path: '/n.html', html: '<p>', readSha256: 'ab' }],
    ['notesKeepCopy', ['/n.html', '<p>'], 'notes_keep_copy', { path: '/n.html', html: '<p>' }],
    ['notesWatch', ['w1', '/n.html'], 'notes_watch', { id: 'w1', path: '/n.html' }],
    ['fileWatch', ['w2', '/f.txt'], 'file_watch', { id: 'w2', path: '/f.txt' }],
    ['loadSettings', [], 'load_settings', {}],
    ['appVersion', [], 'app_version', {}],
  ])('%s(%j) sends %s', async (name, params, cmd, args) => {
    await ipc[name](...params);
    expect(sent).toEqual([{ cmd, args }]);
  });

  it('passes the error text of the core through unchanged', async () => {
    await expect(ipc.notesRead('/missing.html')).rejects.toBe('read /missing.html: No such file');
  });
});

describe('scrollbar colours', () => {
  it('reads --border and the mode, dark when the attribute is missing', () => {
    // The test environment computes no custom properties: the double resolves the one token of
    // an element in the page and gives any other colour as something else.
    const tokens = { 'var(--border)': 'rgb(1, 2, 3)', 'var(--bg)': 'rgb(7, 7, 7)' };
    const spy = vi
      .spyOn(window, 'getComputedStyle')
      .mockImplementation((el) => ({ color: (el.isConnected && tokens[el.style.color]) || 'rgb(200, 200, 200)' }));
    expect(ipc.readScrollbarTheme()).toEqual({ thumb: 'rgb(1, 2, 3)', mode: 'dark' });
    document.documentElement.setAttribute('data-mode', 'light');
    expect(ipc.readScrollbarTheme()).toEqual({ thumb: 'rgb(1, 2, 3)', mode: 'light' });
    document.documentElement.setAttribute('data-mode', 'sepia');
    expect(ipc.readScrollbarTheme().mode).toBe('dark');
    spy.mockRestore();
    expect(document.body.children).toHaveLength(0);
  });

  it('leaves the scrollbar key out of widgets_apply when the colour is empty', async () => {
    const spy = vi.spyOn(window, 'getComputedStyle').mockReturnValue({ color: '' });
    await ipc.widgetsApply([{ id: 'w1' }]);
    expect(sent[0].cmd).toBe('widgets_apply');
    expect(sent[0].args).toEqual({
      views: [{ id: 'w1' }],
      viewport: { width: window.innerWidth, height: window.innerHeight },
    });
    expect('scrollbar' in sent[0].args).toBe(false);
    spy.mockImplementation(() => {
      throw new Error('no layout');
    });
    expect(ipc.readScrollbarTheme()).toBeUndefined();
    spy.mockRestore();
  });
});
