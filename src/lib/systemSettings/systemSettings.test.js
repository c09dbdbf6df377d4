import { describe, it, expect, vi, beforeEach } from 'vitest';

const sent = [];
const answers = {};
vi.mock('../shell/core.js', () => ({
  invoke: (cmd, args) => {
    sent.push({ cmd, args });
    const answer = answers[cmd];
    return typeof answer === 'function' ? answer(args) : Promise.resolve(answer ?? null);
  },
}));

const { setSettingsSnapshot, getSettings, settingsSaved } = await import('../settings/index.js');
const system = await import('./index.js');

const saves = () => sent.filter((c) => c.cmd === 'save_settings').map((c) => c.args.settings);
const status = (host, extra = {}) => ({ reachable: true, baseUrl: `http://${host}`, model: 'm', models: ['m'], error: null, modelAvailable: true, ...extra });

function deferred() {
  let resolve;
  const promise = new Promise((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(() => {
  sent.length = 0;
  Object.assign(system.systemSettings, system.systemDefaults);
});

describe('loading', () => {
  it.each([
    [{}, system.systemDefaults],
    [
      { ollama: { host: ' 10.0.0.1 ', model: ' llama3 ' }, system: { appTitle: '  Studio B ', startFullscreen: true } },
      { appTitle: 'Studio B', startFullscreen: true, ollamaHost: ' 10.0.0.1 ', ollamaModel: ' llama3 ' },
    ],
    [
      { ollama: { host: 7, model: '   ' }, system: { appTitle: '   ', startFullscreen: 'yes' } },
      system.systemDefaults,
    ],
    [{ ollama: 'x', system: [] }, system.systemDefaults],
  ])('%j loads as %j', (doc, expected) => {
    setSettingsSnapshot(doc);
    system.loadSystemSettings();
    expect({ ...system.systemSettings }).toEqual(expected);
  });
});

describe('saving', () => {
  it('a cleared title stores "Dashboard"; live keystrokes save nothing', async () => {
    setSettingsSnapshot({});
    system.loadSystemSettings();
    system.setAppTitleLive('Stud');
    expect(system.systemSettings.appTitle).toBe('Stud');
    expect(system.commitAppTitle('   ')).toBe('Dashboard');
    system.setStartFullscreen(true);
    await settingsSaved();
    expect(saves()).toEqual([
      { system: { appTitle: 'Dashboard', startFullscreen: false } },
      { system: { appTitle: 'Dashboard', startFullscreen: true } },
    ]);
  });

  it('apply stores the trimmed host and the default model, also when the test fails', async () => {
    setSettingsSnapshot({});
    system.loadSystemSettings();
    answers.ollama_set_config = () => Promise.reject('connection refused');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await system.applyOllamaConfig('  127.0.0.1:9  ', '  ');
    expect(getSettings().ollama).toEqual({ host: '127.0.0.1:9', model: 'qwen2.5:1.5b' });
    expect(sent.find((c) => c.cmd === 'ollama_set_config').args).toEqual({ host: '127.0.0.1:9', model: 'qwen2.5:1.5b' });
    expect(system.ollamaProbe).toEqual({ status: null, probing: false });
    expect(warn).toHaveBeenCalledWith('ollama_set_config failed', 'connection refused');
    warn.mockRestore();
  });
});

describe('tests of the AI server', () => {
  it('only the newest test sets the status, whichever ends last', async () => {
    const first = deferred();
    const second = deferred();
    const pending = [first, second];
    answers.ollama_status = () => pending.shift().promise;
    const a = system.retestOllama();
    const b = system.retestOllama();
    second.resolve(status('new'));
    await b;
    expect(system.ollamaProbe).toEqual({ status: status('new'), probing: false });
    first.resolve(status('old'));
    await a;
    expect(system.ollamaProbe.status.baseUrl).toBe('http://new');
  });

  it('a test asked for during an apply runs after it and tests the new server', async () => {
    const applied = deferred();
    answers.ollama_set_config = () => applied.promise;
    answers.ollama_status = () => Promise.resolve(status('after-apply'));
    const apply = system.applyOllamaConfig('new:1', 'm');
    const retest = system.retestOllama();
    await Promise.resolve();
    expect(sent.map((c) => c.cmd).filter((c) => c.startsWith('ollama'))).toEqual(['ollama_set_config']);
    expect(system.ollamaProbe.probing).toBe(true);
    applied.resolve(status('apply'));
    await Promise.all([apply, retest]);
    expect(sent.map((c) => c.cmd).filter((c) => c.startsWith('ollama'))).toEqual(['ollama_set_config', 'ollama_status']);
    expect(system.ollamaProbe).toEqual({ status: status('after-apply'), probing: false });
  });
});

describe('before loading', () => {
  it('nothing is saved', async () => {
    vi.resetModules();
    const fresh = await import('./index.js');
    const settings = await import('../settings/index.js');
    sent.length = 0;
    fresh.commitAppTitle('X');
    fresh.setStartFullscreen(true);
    await settings.settingsSaved();
    expect(sent.filter((c) => c.cmd === 'save_settings')).toEqual([]);
  });
});
