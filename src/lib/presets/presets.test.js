import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';

const calls = [];
vi.mock('../shell/core.js', () => ({
  invoke: async (cmd, args) => {
    calls.push({ cmd, args });
    return null;
  },
}));

const settings = await import('../settings/index.js');
const model = await import('../widgetModel/index.js');
const presets = await import('./index.js');
const { setLocale } = await import('../i18n/locale.js');
const { presetStore } = presets;
const { widgetStore } = model;

const saves = () => calls.filter((c) => c.cmd === 'save_settings').map((c) => c.args.settings);
const lastSaved = (key) => saves().filter((s) => key in s).at(-1)?.[key];

// A stand-in for the docking grid's hooks: the "grid" is a list of panel ids.
const grid = {
  panels: [],
  restored: [],
  snapshot: () =>
    grid.panels.length ? { grid: { width: 100, height: 50 }, panels: grid.panels.join(',') } : null,
  restore: (layout, widgets) => {
    grid.restored.push(layout);
    grid.panels = widgets.map((w) => w.id);
    return Boolean(layout);
  },
  clear: () => {
    grid.panels = [];
  },
};

async function start(doc) {
  await settings.flushAllWriters();
  settings.setSettingsSnapshot(doc);
  presetStore.presets = [];
  presetStore.currentPresetId = null;
  presetStore.startupPresetId = null;
  model.loadWidgets();
  presets.loadPresets();
  presets.registerLayoutHooks(grid);
  grid.panels = widgetStore.items.map((w) => w.id);
  grid.restored = [];
  calls.length = 0;
}

beforeEach(async () => {
  vi.useFakeTimers();
  await start({});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('names', () => {
  it.each([
    ['  Morning show  ', true],
    ['v1.2_final-B', true],
    ['   ', false],
    ['Wow!', false],
    ['Zürich', false],
    ['', false],
  ])('%j is valid: %s', (name, valid) => {
    expect(presets.isValidPresetName(name)).toBe(valid);
  });

  it('stores a trimmed name and refuses invalid or duplicate ones with their texts', () => {
    expect(presets.createPreset('  Morning  ')).toEqual({ ok: true });
    expect(presetStore.presets[0].name).toBe('Morning');
    expect(presets.createPreset('Café')).toEqual({
      ok: false,
      error: 'Name darf nicht leer sein und nur Buchstaben, Ziffern, Leerzeichen, -, _ oder . enthalten.',
    });
    expect(presets.createPreset('morning')).toEqual({
      ok: false,
      error: 'A preset named “morning” already exists.',
    });
    expect(presetStore.presets).toHaveLength(1);
  });

  it.each([
    ['de', 'Ein Preset mit dem Namen „MORNING“ existiert bereits.'],
    ['es', 'Ya existe un preajuste llamado “MORNING”.'],
    ['fr', 'Un préréglage nommé « MORNING » existe déjà.'],
    ['it', 'Esiste già una preimpostazione chiamata “MORNING”.'],
    ['nl', 'Er bestaat al een preset met de naam “MORNING”.'],
    ['pt', 'Já existe uma predefinição chamada “MORNING”.'],
  ])('refuses a name taken already in the interface language (%s)', (id, text) => {
    presets.createPreset('Morning');
    setLocale(id);
    try {
      expect(presets.createPreset(' MORNING ')).toEqual({ ok: false, error: text });
    } finally {
      setLocale('en');
    }
    expect(presetStore.presets.map((p) => p.name)).toEqual(['Morning']);
  });
});

describe('operations', () => {
  it('creates a preset of the wall and makes it current', async () => {
    model.addWidget('clock');
    grid.panels = ['w1'];
    vi.setSystemTime(new Date('2024-12-01T10:00:00.123Z'));
    presets.createPreset('Desk');
    const [preset] = presetStore.presets;
    expect(Object.keys(preset)).toEqual(['id', 'name', 'createdAt', 'widgets', 'layout']);
    expect(preset.id).toMatch(/^preset_1733047200123_[0-9a-z]{5}$/);
    expect(preset.createdAt).toBe('2024-12-01T10:00:00.123Z');
    expect(preset.widgets).toEqual([widgetStore.items[0]]);
    expect(preset.layout).toEqual(grid.snapshot());
    expect(presetStore.currentPresetId).toBe(preset.id);
    await settings.settingsSaved();
    expect(saves().at(-1)).toEqual({
      dashboardPresets: [preset],
      dashboardStartupPresetId: null,
      dashboardCurrentPresetId: preset.id,
    });
  });

  it('creates a preset of an empty wall with a null layout', () => {
    grid.panels = [];
    presets.createPreset('Empty');
    expect(presetStore.presets[0]).toMatchObject({ widgets: [], layout: null });
  });

  it('overwrites a preset in place, or answers that it does not exist', () => {
    presets.createPreset('A');
    const { id, name, createdAt } = presetStore.presets[0];
    model.addWidget('notes');
    grid.panels = ['w1'];
    presets.newEmptyScreen();
    model.addWidget('file');
    grid.panels = ['w1'];
    expect(presets.overwritePreset(id)).toEqual({ ok: true });
    expect(presetStore.presets[0]).toMatchObject({ id, name, createdAt });
    expect(presetStore.presets[0].widgets.map((w) => w.kind)).toEqual(['file']);
    expect(presetStore.currentPresetId).toBe(id);
    expect(presets.overwritePreset('preset_x')).toEqual({ ok: false, error: 'Preset nicht gefunden.' });
  });

  it('applies a preset through the sanitiser and the restore hook', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await start({
      dashboardPresets: [
        { id: 'p1', name: 'Bad', widgets: [{ id: 'a', kind: 'radio' }, { id: 'a' }], layout: null },
      ],
    });
    expect(presets.applyPreset('missing')).toBe(false);
    expect(presets.applyPreset('p1')).toBe(true);
    expect(widgetStore.items.map((w) => [w.id, w.kind])).toEqual([['a', 'html'], ['w2', 'html']]);
    expect(grid.restored).toEqual([null]);
    expect(grid.panels).toEqual(['a', 'w2']);
    expect(presetStore.currentPresetId).toBe('p1');
    expect(warn).toHaveBeenCalled();
    // The stored preset itself is left as it was.
    expect(presetStore.presets[0].widgets).toEqual([{ id: 'a', kind: 'radio' }, { id: 'a' }]);
  });

  it('clears the current and startup ids of a deleted preset', async () => {
    presets.createPreset('A');
    const id = presetStore.presets[0].id;
    presets.setStartupPreset(id);
    presets.deletePreset(id);
    expect(presetStore).toMatchObject({ presets: [], currentPresetId: null, startupPresetId: null });
    await settings.settingsSaved();
    expect(lastSaved('dashboardStartupPresetId')).toBeNull();
  });

  it('empties the wall, detaches from the preset and stores a null layout', async () => {
    model.addWidget('clock');
    grid.panels = ['w1'];
    presets.createPreset('A');
    presets.newEmptyScreen();
    expect(widgetStore.items).toEqual([]);
    expect(grid.panels).toEqual([]);
    expect(presetStore.currentPresetId).toBeNull();
    expect(settings.getSettings().dashboardLayout).toBeNull();
    await vi.runAllTimersAsync();
    expect(lastSaved('widgets')).toEqual({ count: 0, items: [] });
  });

  it('keeps only stored presets that have an id, and a current id that names one', async () => {
    await start({
      dashboardPresets: [null, 'x', { name: 'no id' }, { id: 'p1', name: 'A' }],
      dashboardCurrentPresetId: 'p9',
      dashboardStartupPresetId: 'p9',
    });
    expect(presetStore.presets.map((p) => p.id)).toEqual(['p1']);
    expect(presetStore.currentPresetId).toBeNull();
    expect(presetStore.startupPresetId).toBe('p9');
    expect(presetStore.ready).toBe(true);
  });
});

describe('autosave of the current preset', () => {
  it('follows a widget change about 250 + 900 ms later', async () => {
    model.addWidget('clock');
    grid.panels = ['w1'];
    presets.createPreset('A');
    await vi.runAllTimersAsync();
    calls.length = 0;
    model.updateWidget('w1', { title: 'Big clock' });
    await vi.advanceTimersByTimeAsync(250 + 899);
    expect(lastSaved('dashboardPresets')).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(lastSaved('dashboardPresets')[0].widgets[0].title).toBe('Big clock');
  });

  it('keeps the previous layout when there is no snapshot, and stores null for no widgets', async () => {
    model.addWidget('clock');
    grid.panels = ['w1'];
    presets.createPreset('A');
    const layout = presetStore.presets[0].layout;
    grid.panels = [];
    presets.schedulePresetAutosave();
    await vi.runAllTimersAsync();
    expect(presetStore.presets[0].layout).toEqual(layout);
    model.removeWidget('w1');
    await vi.runAllTimersAsync();
    expect(presetStore.presets[0]).toMatchObject({ widgets: [], layout: null });
  });

  it('updates no preset after a new empty screen', async () => {
    presets.createPreset('A');
    presets.newEmptyScreen();
    await vi.runAllTimersAsync();
    calls.length = 0;
    model.addWidget('clock');
    await vi.runAllTimersAsync();
    expect(lastSaved('dashboardPresets')).toBeUndefined();
    expect(presetStore.presets[0].widgets).toEqual([]);
  });

  it('drops an autosave whose preset stopped being current', async () => {
    presets.createPreset('A');
    presets.createPreset('B');
    const [a] = presetStore.presets;
    presets.schedulePresetAutosave();
    presets.applyPreset(a.id);
    model.addWidget('clock');
    presets.deletePreset(a.id);
    await vi.runAllTimersAsync();
    expect(presetStore.presets.map((p) => p.name)).toEqual(['B']);
    expect(presetStore.presets[0].widgets).toEqual([]);
  });

  it('is written at once by the flush writer', async () => {
    model.addWidget('clock');
    presets.createPreset('A');
    model.updateWidget('w1', { title: 'Now' });
    await vi.advanceTimersByTimeAsync(250);
    await settings.flushAllWriters();
    expect(lastSaved('dashboardPresets')[0].widgets[0].title).toBe('Now');
  });
});

describe('first-start seeding', () => {
  const demo = {
    name: ' Demo wall ',
    widgets: [{ id: 'w2', kind: 'clock' }, { id: 'w1', kind: 'levelmeter' }],
    layout: { grid: { width: 10, height: 10 }, panels: {} },
  };
  const serve = (body, status = 200) =>
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(typeof body === 'string' ? body : JSON.stringify(body), { status })),
    );

  it('installs the demo preset on the very first start', async () => {
    serve(demo);
    expect(await presets.seedFactoryPreset()).toBe(true);
    expect(fetch).toHaveBeenCalledWith('./default_preset.json');
    expect(presetStore.presets).toHaveLength(1);
    expect(presetStore.presets[0]).toMatchObject({ name: 'Demo wall', layout: demo.layout });
    expect(presetStore.currentPresetId).toBe(presetStore.presets[0].id);
    expect(presetStore.startupPresetId).toBeNull();
    expect(widgetStore.items.map((w) => w.id)).toEqual(['w2', 'w1']);
    const doc = settings.getSettings();
    expect(doc).toMatchObject({ dashboardSeeded: true, dashboardLayout: demo.layout });
    await vi.runAllTimersAsync();
    expect(lastSaved('widgets').count).toBe(2);
  });

  it.each([
    ['already seeded', { dashboardSeeded: true }, undefined],
    ['widgets stored', { widgets: { items: [{ id: 'w1' }] } }, true],
    ['presets stored', { dashboardPresets: [{ id: 'p' }] }, true],
  ])('seeds nothing when %s', async (_name, doc, seeded) => {
    await start(doc);
    serve(demo);
    expect(await presets.seedFactoryPreset()).toBe(false);
    expect(fetch).not.toHaveBeenCalled();
    expect(saves().at(-1)?.dashboardSeeded).toBe(seeded);
  });

  it.each([
    ['a missing file', 'not found', 404],
    ['broken JSON', '{"name": "Demo", "widg', 200],
  ])('starts empty and retries next time after %s', async (_name, body, status) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    serve(body, status);
    expect(await presets.seedFactoryPreset()).toBe(false);
    expect(warn.mock.calls[0][0]).toBe('factory preset not available — starting empty');
    expect(settings.getSettings().dashboardSeeded).toBeUndefined();
    expect(presetStore.presets).toEqual([]);
  });

  it('sanitises invalid records and marks an empty file as seeded', async () => {
    serve({ widgets: [{ kind: 'hologram' }, 5], layout: 'x' });
    expect(await presets.seedFactoryPreset()).toBe(true);
    expect(widgetStore.items.map((w) => [w.id, w.kind])).toEqual([['w1', 'html'], ['w2', 'html']]);
    expect(presetStore.presets[0]).toMatchObject({ name: 'Demo', layout: null });
    await start({});
    serve({ name: 'Empty', widgets: [] });
    expect(await presets.seedFactoryPreset()).toBe(false);
    expect(settings.getSettings().dashboardSeeded).toBe(true);
    expect(presetStore.presets).toEqual([]);
  });
});

describe('the shipped demo preset', () => {
  it('holds valid widgets and a usable layout naming exactly them', async () => {
    const fs = await import('node:fs');
    const file = JSON.parse(fs.readFileSync(new URL('../../../public/default_preset.json', import.meta.url)));
    const widgets = model.sanitizeWidgets(file.widgets);
    expect(widgets).toHaveLength(file.widgets.length);
    expect(widgets.map((w) => w.id)).toEqual(file.widgets.map((w) => w.id));
    expect(file.layout.grid.width).toBeGreaterThan(0);
    expect(file.layout.grid.height).toBeGreaterThan(0);
    expect(Object.keys(file.layout.panels).sort()).toEqual(widgets.map((w) => w.id).sort());
    const views = [];
    const walk = (node) =>
      node.type === 'leaf' ? views.push(...node.data.views) : node.data.forEach(walk);
    walk(file.layout.grid.root);
    expect(views.sort()).toEqual(widgets.map((w) => w.id).sort());
  });
});
