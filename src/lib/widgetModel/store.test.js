import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';

// The bridge double answers at once and records every command.
const calls = [];
let answers = {};
vi.mock('../shell/core.js', () => ({
  invoke: async (cmd, args) => {
    calls.push({ cmd, args });
    if (cmd in answers) return answers[cmd]();
    return null;
  },
}));

const settings = await import('../settings/index.js');
const model = await import('./index.js');
const { widgetStore } = model;

const saves = () => calls.filter((c) => c.cmd === 'save_settings').map((c) => c.args.settings);

async function drain() {
  await vi.runAllTimersAsync();
  await settings.settingsSaved();
}

beforeEach(async () => {
  vi.useFakeTimers();
  await settings.flushAllWriters();
  settings.setSettingsSnapshot({});
  model.loadWidgets();
  calls.length = 0;
  answers = {};
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('loading the stored list', () => {
  it('ignores the stored count and sanitises the items', () => {
    settings.setSettingsSnapshot({ widgets: { count: 9, items: [{ kind: 'clock' }, { id: 'w1' }] } });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    model.loadWidgets();
    expect(widgetStore.count).toBe(2);
    expect(widgetStore.items.map((w) => [w.id, w.kind])).toEqual([['w1', 'clock'], ['w2', 'html']]);
    expect(widgetStore.loaded).toBe(true);
  });

  it.each([[{ widgets: 'x' }], [{ widgets: { items: {} } }], [{}]])('reads %j as no widgets', (doc) => {
    settings.setSettingsSnapshot(doc);
    model.loadWidgets();
    expect(widgetStore.items).toEqual([]);
  });
});

describe('adding, removing and changing widgets', () => {
  it('gives a new widget the lowest free wN and the new-widget values of its kind', () => {
    settings.setSettingsSnapshot({
      widgets: { items: [{ id: 'w1' }, { id: 'w2' }, { id: 'w4' }, { id: 'w3x' }] },
    });
    model.loadWidgets();
    expect(model.addWidget('levelmeter')).toEqual({
      id: 'w3', kind: 'levelmeter', title: '', url: '', audioDeviceId: '', audioSource: 'live',
      meterMode: 'ppm',
    });
    expect(model.addWidget()).toEqual({ id: 'w5', kind: 'html', title: '', url: '', zoom: 1 });
    expect(model.addWidget('notes')).toEqual({ id: 'w6', kind: 'notes', title: '', url: '' });
    expect(widgetStore.count).toBe(7);
  });

  it('refuses a 33rd widget and changes nothing', () => {
    for (let i = 0; i < 32; i++) model.addWidget('clock');
    const before = widgetStore.items;
    expect(model.addWidget('clock')).toBeNull();
    expect(widgetStore.items).toBe(before);
  });

  it('replaces the array on every change and ignores unknown ids', () => {
    model.addWidget('html');
    const before = widgetStore.items;
    model.updateWidget('nope', { title: 'x' });
    model.removeWidget('nope');
    expect(widgetStore.items).toBe(before);
    model.updateWidget('w1', { zoom: 0.1, title: 'Lobby' });
    expect(widgetStore.items).not.toBe(before);
    expect(widgetStore.items[0]).toMatchObject({ zoom: 0.25, title: 'Lobby' });
    model.updateWidget('w1', { url: 'https://a.example/' });
    expect(widgetStore.items[0].zoom).toBe(0.25);
    model.removeWidget('w1');
    expect(widgetStore).toMatchObject({ count: 0, items: [] });
  });
});

describe('debounced saves', () => {
  it('sends one widgets patch for three quick changes, 250 ms after the last', async () => {
    model.addWidget('clock');
    await vi.advanceTimersByTimeAsync(200);
    model.updateWidget('w1', { title: 'A' });
    await vi.advanceTimersByTimeAsync(200);
    model.updateWidget('w1', { title: 'B' });
    await vi.advanceTimersByTimeAsync(249);
    expect(saves()).toEqual([]);
    await drain();
    expect(saves()).toEqual([
      { widgets: { count: 1, items: [{ ...widgetStore.items[0], title: 'B' }] } },
    ]);
  });

  it('sends one layout patch for changes within 600 ms', async () => {
    model.scheduleLayoutSave({ grid: { width: 1 } });
    await vi.advanceTimersByTimeAsync(599);
    model.scheduleLayoutSave({ grid: { width: 2 } });
    await vi.advanceTimersByTimeAsync(599);
    expect(saves()).toEqual([]);
    await drain();
    expect(saves()).toEqual([{ dashboardLayout: { grid: { width: 2 } } }]);
  });

  it('saves nothing before the stored list was read', async () => {
    widgetStore.loaded = false;
    model.scheduleWidgetsSave();
    model.scheduleLayoutSave({ grid: { width: 3 } });
    await drain();
    expect(saves()).toEqual([]);
    widgetStore.loaded = true;
  });

  it('writes pending saves at once when flushed, and calls the widgets-saved hook', async () => {
    const hook = vi.fn();
    model.setWidgetsSavedHook(hook);
    model.addWidget('file');
    model.scheduleLayoutSave({ grid: { width: 4 } });
    await settings.flushAllWriters();
    expect(saves()).toEqual([
      { widgets: { count: 1, items: [widgetStore.items[0]] } },
      { dashboardLayout: { grid: { width: 4 } } },
    ]);
    expect(hook).toHaveBeenCalledTimes(1);
    await drain();
    expect(saves()).toHaveLength(2);
    model.setWidgetsSavedHook(null);
  });
});

describe('requests and audio inputs', () => {
  it('bumps the reset and maximise nonces', () => {
    const reset = model.layoutResetRequest.resetNonce;
    model.requestLayoutReset();
    model.requestMaximizeToggle('w2');
    expect(model.layoutResetRequest.resetNonce).toBe(reset + 1);
    expect(model.maximizeRequest.id).toBe('w2');
  });

  it('keeps an empty list and warns while the core cannot list audio inputs', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    answers.list_audio_inputs = () => Promise.reject('Command list_audio_inputs not found');
    expect(await model.refreshAudioInputs()).toEqual([]);
    expect(model.audioInputs.list).toEqual([]);
    expect(warn).toHaveBeenCalledWith('listAudioInputs error:', 'Command list_audio_inputs not found');
    answers.list_audio_inputs = () => [{ name: 'Mic', default: true }];
    expect(await model.refreshAudioInputs()).toEqual([{ name: 'Mic', default: true }]);
    answers.list_audio_inputs = () => Promise.reject('gone');
    await model.refreshAudioInputs();
    expect(model.audioInputs.list).toEqual([{ name: 'Mic', default: true }]);
  });
});
