// The wall in chromium: the docking grid restoring and saving its layout, widgets of every kind,
// tab drags, presets, and stored documents of any shape. The page is the real interface plus
// handles on what the tests observe (tests/browser/wall); widgets and presets are made through
// the configuration drawer and the preset menu.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isDeepStrictEqual } from 'node:util';
import { settingsFile } from './harness.js';
import { openWall, faults } from './wall/helpers.js';
import { addWidgets, openConfig, openEntry, saveEntry, entry, closeDrawer, removeAllWidgets, savePresetAs, showTab, presetMenuEntry, openPresetMenu } from './ui.js';

const kinds = ['html', 'rss', 'video', 'weather', 'news', 'clock', 'levelmeter', 'notes', 'file'];
const delay = (ms) => new Promise((r) => setTimeout(r, ms));

/** The tab titles of every tab group, in the grid's order. */
const tabGroups = (page) =>
  page.$$eval('.dv-groupview', (groups) =>
    groups.map((g) => [...g.querySelectorAll('.dv-tab')].map((t) => t.textContent.trim())),
  );

const panelIds = (page) =>
  page.evaluate(() => window.__wall.widgetStore.items.map((w) => w.id));

/** Waits until the bridge has seen a save of `key` after `since` calls; returns its value. */
async function savedAfter(app, key, since = 0) {
  await app.waitForCalls(
    (calls) => calls.slice(since).some((c) => c.cmd === 'save_settings' && key in c.args.settings),
    5000,
  );
  return app.calls.slice(since).filter((c) => c.cmd === 'save_settings' && key in c.args.settings).at(-1)
    .args.settings[key];
}

test('a first start shows the demo wall in its layout and remembers that it was seeded', async () => {
  const file = settingsFile();
  const app = await openWall(file, { wait: '.dv-widget-body' });
  try {
    assert.deepEqual(await tabGroups(app.page), [
      ['Markets'],
      ['Studio'],
      ['World News'],
      ['Weather'],
      ['Headlines'],
      ['Clock'],
      ['Levelmeter 1'],
    ]);
    await savedAfter(app, 'dashboardPresets');
    assert.equal(file.doc.dashboardSeeded, true);
    assert.equal(file.doc.dashboardPresets.length, 1);
    assert.equal(file.doc.dashboardPresets[0].name, 'Demo');
    assert.equal(file.doc.dashboardCurrentPresetId, file.doc.dashboardPresets[0].id);
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await app.screenshot('wall-demo');
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('widgets of every kind get a panel with their tab, placeholder and actions', async () => {
  const file = settingsFile({ dashboardSeeded: true });
  const app = await openWall(file);
  try {
    await app.page.waitForSelector('.empty-wall');
    const emptyText = await app.page.textContent('.empty-wall');
    assert.match(emptyText, /No widgets yet\. Add one above\./);
    assert.match(emptyText, /Add Widgets/);
    const since = app.calls.length;
    await addWidgets(app.page, kinds);
    await openConfig(app.page);
    await openEntry(app.page, 'w4');
    await entry(app.page, 'w4').getByLabel('City', { exact: true }).fill(' ');
    await saveEntry(app.page, 'w4');
    await closeDrawer(app.page);
    await app.page.waitForFunction(() => document.querySelectorAll('.dv-widget-body').length === 9);
    assert.equal(await app.page.$('.empty-wall'), null);
    const bodies = await app.page.$$eval('.dv-widget-body .kind-placeholder', (els) =>
      els.map((el) => el.dataset.kind),
    );
    // The web page has its own panel (its address is still empty); the kinds whose widgets
    // are not built yet show the neutral placeholder.
    const built = await app.page.evaluate(() => window.__wall.componentKinds);
    assert.deepEqual([...bodies].sort(), kinds.filter((k) => !built.includes(k)).sort());
    assert.match(await app.page.textContent('.dv-widget-body:not(:has(.kind-placeholder))'), /No address configured/);
    // Its card's icon: a square with a line across its head and one down from that line.
    const strokes = await app.page.$eval('.html-widget svg', (svg) => {
      const paths = [...svg.querySelectorAll('path')];
      const on = ([x, y]) => paths.some((p) => p.isPointInStroke(new DOMPoint(x, y)));
      return {
        width: getComputedStyle(paths[0]).strokeWidth,
        on: [[3, 12], [21, 12], [12, 3], [12, 21], [15, 9], [9, 15]].map(on),
        off: [[15, 15], [6, 6], [12, 5], [6, 7], [9, 7], [12, 19]].map(on),
      };
    });
    assert.deepEqual(strokes, { width: '1.5px', on: Array(6).fill(true), off: Array(6).fill(false) });
    // Added one by one, each gets a group of its own; the reset lays them out in the default
    // grid: three by three.
    await openConfig(app.page);
    await showTab(app.page, 'Layout');
    await app.page.getByRole('button', { name: 'Reset layout' }).click();
    await closeDrawer(app.page);
    const groups = await tabGroups(app.page);
    assert.equal(groups.length, 9);
    assert.deepEqual(groups.flat().sort(), [
      'Widget 1', 'RSS 2', 'Video 3', 'Weather 4', 'News 5', 'Clock Zurich', 'Levelmeter 7',
      'Notes 8', 'File 9',
    ].sort());
    const columns = await app.page.$$eval('.dv-groupview', (els) =>
      new Set(els.map((el) => Math.round(el.getBoundingClientRect().x))).size,
    );
    assert.equal(columns, 3);
    // Reload only where there is a source: not for the address-less web page, feed and video,
    // nor for the weather without a city; always for the others. Maximise everywhere.
    const actions = await app.page.$$eval('.dv-tab', (tabs) =>
      tabs
        .map((t) => [t.textContent.trim(), [...t.querySelectorAll('.dv-default-tab-action')].map((b) => b.getAttribute('aria-label'))])
        .sort(([a], [b]) => Number(a.match(/\d+$/)?.[0] ?? 6) - Number(b.match(/\d+$/)?.[0] ?? 6))
        .map(([, labels]) => labels),
    );
    assert.deepEqual(actions, [
      ['Show only this widget'],
      ['Show only this widget'],
      ['Show only this widget'],
      ['Show only this widget'],
      ['Show only this widget', 'Reload'],
      ['Show only this widget', 'Reload'],
      ['Show only this widget', 'Reload'],
      ['Show only this widget', 'Reload'],
      ['Show only this widget', 'Reload'],
    ]);
    const widgets = await savedAfter(app, 'widgets', since);
    assert.deepEqual(widgets.items.map((w) => w.kind), kinds);
    assert.equal(widgets.count, 9);
    const layout = await savedAfter(app, 'dashboardLayout', since);
    assert.deepEqual(Object.keys(layout.panels).sort(), widgets.items.map((w) => w.id).sort());
    // Removing the last widget brings the empty view back.
    await removeAllWidgets(app.page);
    await app.page.waitForSelector('.empty-wall');
    assert.equal(await app.page.$$eval('.dv-widget-body', (els) => els.length), 0);
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('a tab dragged into another group stays there after a reload, with views hidden meanwhile', async () => {
  const file = settingsFile();
  const app = await openWall(file, { wait: '.dv-widget-body' });
  try {
    await savedAfter(app, 'dashboardPresets');
    const since = app.calls.length;
    const clock = app.page.locator('.dv-tab', { hasText: 'Clock' });
    const headlines = app.page.locator('.dv-groupview', { hasText: 'Headlines' }).locator('.dv-tab').first();
    await clock.dragTo(headlines);
    const groups = await tabGroups(app.page);
    assert.deepEqual(groups, [
      ['Markets'],
      ['Studio'],
      ['World News'],
      ['Weather'],
      ['Clock', 'Headlines'],
      ['Levelmeter 1'],
    ]);
    // The drag hid every native view at once; the drop showed the web page again.
    const hidden = app.calls.findIndex((c, i) => i >= since && c.cmd === 'widgets_set_all_visible');
    assert.ok(hidden >= 0, 'views hidden when the drag began');
    assert.deepEqual(app.calls[hidden].args, { visible: false });
    await app.waitForCalls((calls) =>
      calls.slice(hidden).some((c) => c.cmd === 'widgets_apply' && c.args.views.some((v) => v.id === 'w9' && v.visible)),
      10000,
    );
    const layout = await savedAfter(app, 'dashboardLayout', since);
    assert.equal(layout.grid.maximizedNode, undefined);
    // The current preset follows the wall: its autosave comes after the last layout save.
    const lastSaved = (calls, key) =>
      calls.filter((c) => c.cmd === 'save_settings' && key in c.args.settings).at(-1)?.args.settings[key];
    await app.waitForCalls((calls) => {
      const wall = lastSaved(calls.slice(since), 'dashboardLayout');
      const presets = lastSaved(calls.slice(since), 'dashboardPresets');
      return wall && presets && isDeepStrictEqual(presets[0].layout, wall);
    }, 10000);

    await app.page.reload();
    await app.page.waitForSelector('.dv-widget-body');
    assert.deepEqual(await tabGroups(app.page), groups);
    assert.deepEqual(faults(app), []);
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await app.screenshot('wall-tab-groups');
  } finally {
    await app.close();
  }
});

test('nine widgets added to the demo wall at 1280 × 800 all land inside the window', async () => {
  const app = await openWall(settingsFile(), { wait: '.dv-widget-body' });
  try {
    await app.page.waitForFunction(() => document.querySelectorAll('.dv-widget-body').length === 7);
    await addWidgets(app.page, kinds);
    await app.page.waitForFunction(() => document.querySelectorAll('.dv-widget-body').length === 16);
    await delay(300);
    const placed = await app.page.evaluate(() => {
      const box = (el) => (({ x, y, width, height }) => ({ x, y, width, height }))(el.getBoundingClientRect());
      const groups = [...document.querySelectorAll('.dv-groupview')].map((g) => ({
        tabs: [...g.querySelectorAll('.dv-tab')].map((t) => t.textContent.trim()),
        ...box(g),
      }));
      return { dock: box(document.querySelector('.dashboard-dock')), groups };
    });
    const { dock } = placed;
    const outside = placed.groups.filter(
      (g) => g.width < 1 || g.height < 1 || g.x < dock.x - 0.5 || g.y < dock.y - 0.5 ||
        g.x + g.width > dock.x + dock.width + 0.5 || g.y + g.height > dock.y + dock.height + 0.5,
    );
    assert.deepEqual(outside, [], `every group inside the wall: ${JSON.stringify(placed)}`);
    assert.deepEqual(dock, { x: 0, y: 48, width: 1280, height: 720 });
    assert.equal(placed.groups.flatMap((g) => g.tabs).length, 16);
    await app.screenshot('wall-nine-added');
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('maximising shows one group, and the stored layout never comes back maximised', async () => {
  const file = settingsFile();
  const app = await openWall(file, { wait: '.dv-widget-body' });
  try {
    await savedAfter(app, 'dashboardPresets');
    const since = app.calls.length;
    await app.page.locator('.dv-tab', { hasText: 'Headlines' }).locator('.maximize').click();
    await app.page.waitForFunction(
      () => [...document.querySelectorAll('.dv-groupview')].filter((g) => g.offsetWidth > 0).length === 1,
    );
    const button = app.page.locator('.dv-tab', { hasText: 'Headlines' }).locator('.maximize');
    assert.equal(await button.getAttribute('aria-label'), 'Show all widgets');
    assert.equal(await button.getAttribute('aria-pressed'), 'true');
    assert.deepEqual(await app.page.evaluate(() => [...window.__wall.maximizedPanels.ids]), ['w5']);
    const layout = await savedAfter(app, 'dashboardLayout', since);
    assert.equal('maximizedNode' in layout.grid, false);
    await app.page.reload();
    await app.page.waitForSelector('.dv-widget-body');
    assert.equal((await tabGroups(app.page)).length, 7);
  } finally {
    await app.close();
  }
});

test('presets: create, empty screen, apply, startup preset and delete', async () => {
  const file = settingsFile({ dashboardSeeded: true });
  const app = await openWall(file);
  try {
    await addWidgets(app.page, ['clock', 'notes', 'file', 'levelmeter', 'rss']);
    await app.page.waitForFunction(() => document.querySelectorAll('.dv-tab').length === 5);
    await app.page.locator('.dv-tab', { hasText: 'Notes 2' }).dragTo(
      app.page.locator('.dv-tab', { hasText: 'Clock Zurich' }),
    );
    const arranged = await tabGroups(app.page);
    assert.equal(arranged.length, 4);

    await savePresetAs(app.page, '  Morning show ');
    await app.page.waitForSelector('.bottombar .badge:text("Morning show")');
    await savePresetAs(app.page, 'morning SHOW');
    assert.equal(
      await app.page.textContent('.save-as .error'),
      'A preset named “morning SHOW” already exists.',
    );
    await app.page.keyboard.press('Escape');
    const presets = await savedAfter(app, 'dashboardPresets');
    assert.equal(presets[0].name, 'Morning show');
    const id = presets[0].id;

    await presetMenuEntry(app.page, 'New Empty Screen');
    await app.page.waitForSelector('.empty-wall');
    assert.equal(await app.page.evaluate(() => window.__wall.presetStore.currentPresetId), null);

    await presetMenuEntry(app.page, 'Morning show');
    await app.page.waitForFunction(() => document.querySelectorAll('.dv-tab').length === 5);
    assert.deepEqual(await tabGroups(app.page), arranged);

    // Marked for start-up, the preset opens instead of whatever the wall held last.
    await openPresetMenu(app.page);
    await app.page.getByRole('button', { name: 'Startup Morning show' }).click();
    await app.page.getByRole('menuitem', { name: 'New Empty Screen' }).click();
    await app.page.waitForSelector('.empty-wall');
    await addWidgets(app.page, ['weather']);
    await app.waitForCalls(() => file.doc.widgets?.count === 1);
    await app.page.reload();
    await app.page.waitForSelector('.dv-widget-body');
    assert.deepEqual(await tabGroups(app.page), arranged);
    assert.equal(await app.page.evaluate(() => window.__wall.presetStore.currentPresetId), id);

    const since = app.calls.length;
    app.page.once('dialog', (d) => d.accept());
    await openPresetMenu(app.page);
    await app.page.getByRole('button', { name: 'Delete Morning show' }).click();
    assert.deepEqual(await savedAfter(app, 'dashboardPresets', since), []);
    assert.equal(file.doc.dashboardStartupPresetId, null);
    assert.equal(file.doc.dashboardCurrentPresetId, null);
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

// Stored documents of every bad shape: each must load into a valid wall that keeps every valid
// widget it holds, with one panel per widget and no error on the page.
const goodLayout = (ids) => ({
  grid: {
    root: {
      type: 'branch',
      size: 600,
      data: [{ type: 'leaf', size: 800, data: { id: '1', views: ids, activeView: ids[0] } }],
    },
    width: 800,
    height: 600,
    orientation: 'HORIZONTAL',
  },
  panels: Object.fromEntries(ids.map((id) => [id, { id, contentComponent: 'widget', tabComponent: 'widget', title: id }])),
  activeGroup: '1',
});
const many = Array.from({ length: 40 }, (_, i) => ({ id: 'w' + (i + 1), kind: kinds[i % 9] }));
const badDocuments = [
  ['widgets section of the wrong type', { widgets: 'lots' }, []],
  ['items that are not records', { widgets: { items: [null, 3, 'x', { kind: 'clock' }] } }, ['w1', 'w2', 'w3', 'w4']],
  ['unknown kinds and wrong field types', {
    widgets: { items: [{ id: 'a', kind: 'hologram', zoom: 'big' }, { id: 'b', kind: 'news', newsCount: {} }] },
  }, ['a', 'b']],
  ['40 widgets', { widgets: { count: 40, items: many } }, many.slice(0, 32).map((w) => w.id)],
  ['duplicate ids', { widgets: { items: [{ id: 'a' }, { id: 'a' }, { id: 'w2' }] } }, ['a', 'w2', 'w3']],
  ['a layout naming a missing panel', {
    widgets: { items: [{ id: 'w1' }, { id: 'w2' }] },
    dashboardLayout: goodLayout(['w1', 'w2', 'w9']),
  }, ['w1', 'w2']],
  ['a layout whose grid names views without panels', {
    widgets: { items: [{ id: 'w1' }, { id: 'w2' }] },
    dashboardLayout: { ...goodLayout(['w1', 'w2']), grid: goodLayout(['w1', 'w2', 'ghost']).grid },
  }, ['w1', 'w2']],
  ['a truncated layout', {
    widgets: { items: [{ id: 'w1' }, { id: 'w2' }] },
    dashboardLayout: { grid: { width: 800, height: 600 }, panels: { w1: {}, w2: {} } },
  }, ['w1', 'w2']],
  ['a layout of the wrong type', { widgets: { items: [{ id: 'w1' }] }, dashboardLayout: [1, 2] }, ['w1']],
  ['a startup preset with a broken layout and bad widgets', {
    widgets: { items: [{ id: 'w1' }] },
    dashboardPresets: [
      null,
      { id: 'p1', name: 'Bad', widgets: [{ id: 'x', kind: 'radio' }, 'y', { id: 'x' }], layout: { grid: { width: 5, height: 5, root: 'no' }, panels: 3 } },
    ],
    dashboardStartupPresetId: 'p1',
  }, ['x', 'w2', 'w3']],
  ['presets of the wrong type', { widgets: { items: [{ id: 'w1' }] }, dashboardPresets: { a: 1 }, dashboardStartupPresetId: 7 }, ['w1']],
];

test('stored documents of any shape load into a valid wall', async (t) => {
  for (const [name, doc, ids] of badDocuments) {
    await t.test(name, async () => {
      const file = settingsFile({ dashboardSeeded: true, ...doc });
      const app = await openWall(file);
      try {
        await app.page.waitForFunction(
          (n) => document.querySelectorAll('.dv-tab').length === n && (n > 0 || document.querySelector('.empty-wall')),
          ids.length,
        );
        await delay(100);
        assert.deepEqual(await panelIds(app.page), ids);
        const shown = await app.page.$$eval('.dv-tab', (tabs) => tabs.length);
        assert.equal(shown, ids.length);
        assert.deepEqual(faults(app), []);
      } finally {
        await app.close();
      }
    });
  }
});

test('a preset with a broken layout applies as the default grid of its widgets', async () => {
  const file = settingsFile({
    dashboardSeeded: true,
    dashboardPresets: [
      { id: 'p1', name: 'Broken', widgets: [{ id: 'w1', kind: 'clock' }, { id: 'w2' }, { id: 'w3' }, { id: 'w4' }, { id: 'w5' }], layout: { grid: { width: 9, height: 9, root: { type: 'leaf' } }, panels: {} } },
    ],
  });
  const app = await openWall(file);
  try {
    await presetMenuEntry(app.page, 'Broken');
    await app.page.waitForFunction(() => document.querySelectorAll('.dv-tab').length === 5);
    // Five widgets: three columns, w4 under w1 and w5 under w2.
    const boxes = await app.page.$$eval('.dv-groupview', (groups) =>
      groups.map((g) => {
        const r = g.getBoundingClientRect();
        return { tabs: g.querySelector('.dv-tab').textContent.trim(), x: Math.round(r.x), y: Math.round(r.y) };
      }),
    );
    const at = (title) => boxes.find((b) => b.tabs === title);
    assert.equal(at('Widget 4').x, at('Clock Zurich').x);
    assert.equal(at('Widget 5').x, at('Widget 2').x);
    assert.ok(at('Widget 4').y > at('Clock Zurich').y);
    assert.equal(at('Widget 3').y, at('Clock Zurich').y);
    assert.ok(at('Widget 3').x > at('Widget 2').x);
    assert.ok(app.console.some((c) => c.text.startsWith('could not restore preset layout')));
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('restore order: startup preset, else a stored layout that fits the widgets, else the default grid', async (t) => {
  const three = [{ id: 'w1', kind: 'clock' }, { id: 'w2', kind: 'notes' }, { id: 'w3', kind: 'file' }];
  const cases = [
    ['a stored layout missing a widget is not loaded', {
      widgets: { items: three },
      dashboardLayout: goodLayout(['w1', 'w2']),
    }, [['Clock Zurich'], ['Notes 2'], ['File 3']], 2],
    ['a stored layout with width 0 is not loaded', {
      widgets: { items: three },
      dashboardLayout: { ...goodLayout(['w1', 'w2', 'w3']), grid: { ...goodLayout(['w1', 'w2', 'w3']).grid, width: 0 } },
    }, [['Clock Zurich'], ['Notes 2'], ['File 3']], 2],
    ['a startup preset without a layout gives way to the stored layout', {
      widgets: { items: three },
      dashboardLayout: goodLayout(['w1', 'w2', 'w3']),
      dashboardPresets: [{ id: 'p1', name: 'P', widgets: [{ id: 'w7', kind: 'video' }], layout: null }],
      dashboardStartupPresetId: 'p1',
    }, [['Clock Zurich', 'Notes 2', 'File 3']], 1],
    ['a startup preset with a layout wins', {
      widgets: { items: three },
      dashboardLayout: goodLayout(['w1', 'w2', 'w3']),
      dashboardPresets: [{ id: 'p1', name: 'P', widgets: [{ id: 'w7', kind: 'video' }, { id: 'w8', kind: 'notes' }], layout: goodLayout(['w7', 'w8']) }],
      dashboardStartupPresetId: 'p1',
    }, [['Video 7', 'Notes 8']], 1],
  ];
  for (const [name, doc, groups, columns] of cases) {
    await t.test(name, async () => {
      const file = settingsFile({ dashboardSeeded: true, ...doc });
      const app = await openWall(file, { wait: '.dv-widget-body' });
      try {
        const shown = await tabGroups(app.page);
        assert.deepEqual(shown.flat().sort(), groups.flat().sort());
        assert.equal(shown.length, groups.length);
        const xs = await app.page.$$eval('.dv-groupview', (els) =>
          new Set(els.map((el) => Math.round(el.getBoundingClientRect().x))).size,
        );
        assert.equal(xs, columns);
        assert.deepEqual(faults(app), []);
      } finally {
        await app.close();
      }
    });
  }
});

test('saving the current link of a web page shows the link, shortened, in a toast', async () => {
  const long = 'http://127.0.0.1/studio/' + 'x'.repeat(70);
  const file = settingsFile({
    dashboardSeeded: true,
    widgets: { items: [{ id: 'w1', kind: 'html', title: 'Cam', url: 'http://127.0.0.1/studio/' }] },
  });
  const app = await openWall(file, { wait: '.dv-widget-body' });
  try {
    await app.page.evaluate((url) => {
      window.__wall.connectPlacement({ saveCurrentLink: async () => url });
    }, long);
    await app.page.click('.dv-tab [aria-label="Save current link"]');
    await app.page.waitForSelector('.toast');
    assert.equal((await app.page.textContent('.toast')).trim(), 'Link saved: ' + long.slice(0, 69) + '…');
    await app.page.evaluate(() => {
      window.__wall.connectPlacement({ saveCurrentLink: async () => Promise.reject('no such view') });
    });
    await app.page.click('.dv-tab [aria-label="Save current link"]');
    await app.page.waitForSelector('.toast.error');
    assert.match(await app.page.textContent('.toast.error'), /Could not read the current link: no such view/);
    // The actions never start a drag of their tab.
    assert.deepEqual(await tabGroups(app.page), [['Cam']]);
  } finally {
    await app.close();
  }
});

test('the grid follows the light and dark mode, in the colours of the theme', async () => {
  const file = settingsFile({ mode: 'light' });
  const app = await openWall(file, { wait: '.dv-widget-body' });
  try {
    const shell = () => app.page.$eval('.dock-grid > *', (el) => el.className);
    assert.match(await shell(), /dockview-theme-light/);
    const colours = () =>
      app.page.evaluate(() => {
        const css = (el, prop) => getComputedStyle(el).getPropertyValue(prop).trim();
        const body = document.querySelector('.dv-widget-body');
        const strip = document.querySelector('.dv-tabs-and-actions-container');
        const probe = document.createElement('div');
        probe.style.color = 'var(--bg)';
        document.body.append(probe);
        const bg = getComputedStyle(probe).color;
        probe.style.color = 'var(--bg-card)';
        const card = getComputedStyle(probe).color;
        probe.remove();
        return { body: css(body, 'background-color'), strip: css(strip, 'background-color'), bg, card };
      });
    let c = await colours();
    assert.equal(c.body, c.bg);
    assert.equal(c.strip, c.card);
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await app.screenshot('wall-light');
    await app.page.click('#zr-topbar .mode');
    await app.page.waitForFunction(() =>
      document.querySelector('.dock-grid > *').className.includes('dockview-theme-dark'),
    );
    const dark = await colours();
    assert.equal(dark.body, dark.bg);
    assert.equal(dark.strip, dark.card);
    assert.notEqual(dark.bg, c.bg);
  } finally {
    await app.close();
  }
});

test('the list of tabs that do not fit opens over the native page of its own panel', async () => {
  // Five tabs in a narrow group, the web page in front; a wide group beside it.
  const items = [
    { id: 'w1', kind: 'html', url: 'http://127.0.0.1:9/' },
    ...['clock', 'notes', 'file', 'levelmeter', 'clock'].map((kind, i) => ({ id: `w${i + 2}`, kind })),
  ];
  const ids = items.map((w) => w.id);
  const layout = {
    grid: {
      root: {
        type: 'branch',
        size: 720,
        data: [
          { type: 'leaf', size: 300, data: { id: '1', views: ids.slice(0, 5), activeView: 'w1' } },
          { type: 'leaf', size: 980, data: { id: '2', views: ['w6'], activeView: 'w6' } },
        ],
      },
      width: 1280,
      height: 720,
      orientation: 'HORIZONTAL',
    },
    panels: Object.fromEntries(ids.map((id) => [id, { id, contentComponent: 'widget', tabComponent: 'widget', title: id }])),
    activeGroup: '1',
  };
  const app = await openWall(settingsFile({ dashboardSeeded: true, widgets: { count: items.length, items }, dashboardLayout: layout }), {
    wait: '.dv-widget-body',
  });
  const lastView = (since) => app.callsOf('widgets_apply').filter((c) => c.seq >= since).at(-1)?.args.views.find((v) => v.id === 'w1');
  const waitShown = (since, shown) => app.waitForCalls(() => lastView(since)?.visible === shown, 5000);
  try {
    await waitShown(0, true);
    const chevron = app.page.locator('.dv-tabs-overflow-dropdown-root');
    await chevron.waitFor();
    const since = app.calls.length;
    await chevron.click();
    const list = app.page.locator('.dv-popover-anchor > *');
    await list.waitFor();
    await waitShown(since, false);
    // The list lies over the page's panel.
    const [listBox, body] = await Promise.all([list.boundingBox(), app.page.locator('.dv-widget-body:has(.html-widget)').boundingBox()]);
    assert.ok(listBox.x < body.x + body.width && listBox.y + listBox.height > body.y, JSON.stringify({ listBox, body }));
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await app.screenshot('wall-tab-list');
    const closed = app.calls.length;
    await app.page.keyboard.press('Escape');
    await list.waitFor({ state: 'detached' });
    await waitShown(closed, true);
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('a chevron shows only where tabs do not fit: narrow panels, maximise rounds, a strip just wide enough', async (t) => {
  const chevrons = (page) =>
    page.$$eval('.dv-groupview', (groups) =>
      groups.filter((g) => g.offsetWidth > 0).map((g) => {
        const strip = g.querySelector('.dv-tabs-container');
        const tabs = [...strip.querySelectorAll('.dv-tab')];
        const width = tabs.reduce((sum, tab) => sum + tab.getBoundingClientRect().width, 0);
        const headerBox = g.querySelector('.dv-tabs-and-actions-container').getBoundingClientRect();
        const header = headerBox.width;
        // A chevron counts when it is seen: drawn, with a box inside the group's header.
        const chevron = g.querySelector('.dv-tabs-overflow-dropdown-root');
        const box = chevron?.checkVisibility({ opacityProperty: true, visibilityProperty: true }) && chevron.getBoundingClientRect();
        const seen = box && box.width > 0 && box.height > 0 && box.left >= headerBox.left - 0.5 && box.right <= headerBox.right + 0.5;
        const buttons = [...g.querySelectorAll('.dv-active-tab .dv-default-tab-action')].map((b) => {
          const r = b.getBoundingClientRect();
          const box = g.getBoundingClientRect();
          return r.width > 0 && r.left >= box.left - 0.5 && r.right <= box.right + 0.5;
        });
        return { tabs: tabs.length, fits: width <= header - 1, chevron: seen ? chevron.textContent : null, buttons };
      }),
    );
  const rounds = async (page, ids) => {
    for (const id of ids) {
      await page.locator('.dv-tab', { hasText: id }).locator('.maximize').click();
      await page.waitForFunction(() => window.__wall.maximizedPanels.ids.length > 0);
      await page.locator('.maximize.on:visible').first().click();
      await page.waitForFunction(() => window.__wall.maximizedPanels.ids.length === 0);
    }
  };
  // Every group either fits its tabs and shows no chevron, or does not and shows one; the
  // buttons of every one-tab group stay inside it. A grid laid out anew may show a chevron for
  // a frame or two (the docking library measures a resized strip a frame later), so this waits
  // up to five seconds for all `count` groups to be shown and settled, and tells the last state.
  const settled = async (page, count, what) => {
    const done = (seen) => seen.length === count && seen.every((g) => (g.chevron !== null) === !g.fits);
    let seen = await chevrons(page);
    for (const end = Date.now() + 5000; !done(seen) && Date.now() < end; seen = await chevrons(page)) {
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
    }
    assert.equal(seen.length, count, `${what}: ${JSON.stringify(seen)}`);
    for (const g of seen) {
      assert.equal(g.chevron !== null, !g.fits, `${what}: ${JSON.stringify(g)}`);
      if (g.tabs === 1) assert.ok(g.buttons.length > 0 && g.buttons.every(Boolean), `${what}: buttons ${JSON.stringify(g)}`);
    }
    return seen;
  };

  await t.test('nine one-tab panels in 150-pixel columns, before and after ten rounds', async () => {
    const items = kinds.map((kind, i) => ({ id: `w${i + 1}`, kind, url: 'http://127.0.0.1:9/', city: 'Bern', title: `Panel ${i + 1}` }));
    const app = await openWall(settingsFile({ dashboardSeeded: true, widgets: { count: items.length, items } }), {
      viewport: { width: 450, height: 800 },
      wait: '.dv-widget-body',
      commands: { fetch_rss: () => [], fetch_news: () => ({ items: [], failed: [] }), fetch_weather: () => Promise.reject('offline') },
    });
    try {
      const before = await settled(app.page, 9, 'at start');
      assert.ok(before.every((g) => g.chevron === null));
      await rounds(app.page, items.map((w) => w.title).concat(['Panel 1']));
      await settled(app.page, 9, 'after ten rounds');
      await app.screenshot('wall-narrow-tabs');
    } finally {
      await app.close();
    }
  });

  await t.test('a group whose two tabs do not fit, then fit with less room to spare than the chevron takes', async () => {
    const items = [1, 2, 3].map((n) => ({ id: `w${n}`, kind: 'clock', title: `Panel ${n}` }));
    const layout = {
      grid: {
        root: {
          type: 'branch',
          size: 720,
          data: [
            { type: 'leaf', size: 640, data: { id: '1', views: ['w1', 'w2'], activeView: 'w1' } },
            { type: 'leaf', size: 640, data: { id: '2', views: ['w3'], activeView: 'w3' } },
          ],
        },
        width: 1280,
        height: 720,
        orientation: 'HORIZONTAL',
      },
      panels: Object.fromEntries(items.map((w) => [w.id, { id: w.id, contentComponent: 'widget', tabComponent: 'widget', title: w.title }])),
      activeGroup: '1',
    };
    const app = await openWall(settingsFile({ dashboardSeeded: true, widgets: { count: 3, items }, dashboardLayout: layout }), {
      wait: '.dv-widget-body',
    });
    try {
      const need = await app.page.$eval('.dv-groupview .dv-tabs-container', (strip) =>
        [...strip.querySelectorAll('.dv-tab')].reduce((sum, tab) => sum + tab.getBoundingClientRect().width, 0),
      );
      // Both groups share the window's width: first the group has 40 pixels less than its tabs
      // need, then 20 more.
      const groupWidth = async (width) => {
        await app.page.setViewportSize({ width: Math.round(width * 2), height: 800 });
        await app.page.waitForFunction((w) => Math.abs(document.querySelector('.dv-groupview').getBoundingClientRect().width - w) <= 3, width);
      };
      await groupWidth(need - 40);
      const narrow = await settled(app.page, 2, 'tabs that do not fit');
      assert.equal(narrow[0].fits, false);
      assert.notEqual(narrow[0].chevron, null);
      await app.screenshot('wall-tabs-overflow');
      await groupWidth(need + 20);
      await rounds(app.page, ['Panel 3', 'Panel 1', 'Panel 3', 'Panel 1', 'Panel 3']);
      const seen = await settled(app.page, 2, 'after the rounds');
      assert.equal(seen[0].chevron, null);
      await app.screenshot('wall-tabs-just-fit');
    } finally {
      await app.close();
    }
  });
});
