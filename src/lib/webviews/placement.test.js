// @vitest-environment jsdom
import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';

// The bridge double records every command; `answers[cmd]` may answer or throw.
const calls = [];
let answers = {};
vi.mock('../shell/core.js', () => ({
  invoke: async (cmd, args) => {
    calls.push({ cmd, args });
    if (cmd in answers) return answers[cmd](args);
    return null;
  },
}));

// Animation frames run only when the test says so.
let frames = [];
vi.stubGlobal('requestAnimationFrame', (fn) => frames.push(fn));
async function nextFrame() {
  const run = frames;
  frames = [];
  run.forEach((fn) => fn());
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

const webviews = await import('./index.js');
const placementHub = await import('../dock/placement.js');
const overlayRegistry = await import('./overlays.js');
const { setWidgetItems, widgetStore } = await import('../widgetModel/index.js');
const { reloadCounters } = webviews;

const panel = (rect) => ({ getBoundingClientRect: () => ({ left: rect.x, top: rect.y, ...rect }) });
const applies = () => calls.filter((c) => c.cmd === 'widgets_apply').map((c) => c.args.views);
const lastViews = () => applies().at(-1);
const hideAlls = () => calls.filter((c) => c.cmd === 'widgets_set_all_visible');
const html = (id, extra = {}) => ({ id, kind: 'html', url: `https://${id}.test/`, ...extra });

let opened = [];
function overlay(name, open, rect) {
  if (open) opened.push(name);
  webviews.setOverlay(name, open, rect);
}

beforeEach(async () => {
  for (const name of opened) webviews.setOverlay(name, false);
  opened = [];
  webviews.setDragSuspended(false);
  for (const w of widgetStore.items) webviews.unregisterPlaceholder(w.id);
  await nextFrame();
  setWidgetItems([]);
  calls.length = 0;
  answers = {};
});

afterEach(() => vi.restoreAllMocks());

describe('the view list', () => {
  it('sends measured web-page widgets with their fields and leaves the others out', async () => {
    setWidgetItems([
      html('w1', { zoom: 1.5, suppressPopups: true, autoReload: true, xToken: 't' }),
      html('w2', { url: '   ' }),
      { id: 'w3', kind: 'rss', url: 'https://feed.test/' },
      html('w4'),
      html('w5'),
    ]);
    webviews.registerPlaceholder('w1', panel({ x: 10, y: 20, width: 300, height: 200 }));
    webviews.registerPlaceholder('w2', panel({ x: 0, y: 0, width: 50, height: 50 }));
    webviews.registerPlaceholder('w3', panel({ x: 0, y: 0, width: 50, height: 50 }));
    webviews.registerPlaceholder('w4', panel({ x: 0, y: 0, width: 0, height: 0 })); // never laid out
    await nextFrame();
    expect(applies()).toHaveLength(1);
    expect(lastViews()).toEqual([
      { id: 'w1', url: 'https://w1.test/', x: 10, y: 20, width: 300, height: 200, visible: true, zoom: 1.5,
        suppressPopups: true, autoReload: true, xToken: 't' },
    ]);
    const args = calls.find((c) => c.cmd === 'widgets_apply').args;
    expect(args.viewport).toEqual({ width: window.innerWidth, height: window.innerHeight });
  });

  it('keeps the last rectangle of a panel in a background tab and sends it hidden', async () => {
    setWidgetItems([html('w1')]);
    const rect = { x: 5, y: 6, width: 100, height: 80 };
    const el = { getBoundingClientRect: () => ({ left: rect.x, top: rect.y, ...rect }) };
    webviews.registerPlaceholder('w1', el);
    await nextFrame();
    rect.width = rect.height = 0;
    webviews.setPlaceholderVisible('w1', false);
    webviews.setPlaceholderVisible('w1', false); // no change: no second request
    await nextFrame();
    expect(lastViews()).toEqual([expect.objectContaining({ x: 5, y: 6, width: 100, height: 80, visible: false })]);
    expect(applies()).toHaveLength(2);
  });

  it('sends a panel that measures 0 × 0 hidden even while it is marked visible', async () => {
    setWidgetItems([html('w1')]);
    const rect = { x: 5, y: 6, width: 100, height: 80 };
    webviews.registerPlaceholder('w1', { getBoundingClientRect: () => ({ left: rect.x, top: rect.y, ...rect }) });
    await nextFrame();
    expect(lastViews()).toEqual([expect.objectContaining({ width: 100, height: 80, visible: true })]);
    rect.width = rect.height = 0;
    webviews.scheduleApply();
    await nextFrame();
    expect(lastViews()).toEqual([expect.objectContaining({ x: 5, y: 6, width: 100, height: 80, visible: false })]);
  });
});

describe('pages loading again', () => {
  it('sends the view of a page loading again hidden until the core has the page again', async () => {
    setWidgetItems([html('w1'), html('w2')]);
    webviews.registerPlaceholder('w1', panel({ x: 0, y: 0, width: 100, height: 80 }));
    webviews.registerPlaceholder('w2', panel({ x: 200, y: 0, width: 100, height: 80 }));
    await nextFrame();
    const shown = () => lastViews().map((v) => [v.id, v.visible]);
    globalThis.__velmorantEvent('widget://loading', { id: 'w1', loading: true });
    await nextFrame();
    expect(shown()).toEqual([['w1', false], ['w2', true]]);
    globalThis.__velmorantEvent('widget://loading', { id: 'w1', loading: false });
    await nextFrame();
    expect(shown()).toEqual([['w1', true], ['w2', true]]);
    expect(applies()).toHaveLength(3);
  });
});

describe('overlays', () => {
  const view = { x: 100, y: 100, width: 200, height: 100 }; // right edge 300, bottom 200
  const cases = [
    ['left edge 4 px inside the right edge', { x: 296, y: 0, width: 100, height: 400 }, true],
    ['left edge 5 px inside the right edge', { x: 295, y: 0, width: 100, height: 400 }, false],
    ['right edge 4 px inside the left edge', { x: 0, y: 0, width: 104, height: 400 }, true],
    ['right edge 5 px inside the left edge', { x: 0, y: 0, width: 105, height: 400 }, false],
    ['top edge 4 px inside the bottom edge', { x: 0, y: 196, width: 400, height: 50 }, true],
    ['top edge 5 px inside the bottom edge', { x: 0, y: 195, width: 400, height: 50 }, false],
    ['bottom edge 4 px inside the top edge', { x: 0, y: 0, width: 400, height: 104 }, true],
    ['bottom edge 5 px inside the top edge', { x: 0, y: 0, width: 400, height: 105 }, false],
    ['far away', { x: 900, y: 900, width: 10, height: 10 }, true],
  ];
  it.each(cases)('%s', async (_, rect, shows) => {
    setWidgetItems([html('w1')]);
    webviews.registerPlaceholder('w1', panel(view));
    overlay('topbar', true, rect);
    await nextFrame();
    expect(lastViews()[0].visible).toBe(shows);
    expect(webviews.hasRectOverlay()).toBe(true);
  });

  it('hides every view at once for an overlay without a rectangle when none has one', async () => {
    setWidgetItems([html('w1')]);
    webviews.registerPlaceholder('w1', panel(view));
    await nextFrame();
    calls.length = 0;
    overlay('drawer', true);
    await nextFrame();
    expect(hideAlls()).toEqual([{ cmd: 'widgets_set_all_visible', args: { visible: false } }]);
    expect(applies()).toHaveLength(0);
    overlay('drawer', false);
    await nextFrame();
    expect(lastViews()[0].visible).toBe(true);
  });

  it('schedules an apply with every view hidden when an overlay with a rectangle is open too', async () => {
    setWidgetItems([html('w1')]);
    webviews.registerPlaceholder('w1', panel(view));
    overlay('toaster', true, { x: 900, y: 900, width: 10, height: 10 });
    await nextFrame();
    calls.length = 0;
    overlay('drawer', true);
    await nextFrame();
    expect(hideAlls()).toHaveLength(0);
    expect(lastViews()[0].visible).toBe(false);
  });

  it('closing an overlay that is not open does nothing', async () => {
    webviews.setOverlay('bottombar', false);
    expect(frames).toHaveLength(0);
  });

  it('receives the overlays of the frame through the overlay registry', async () => {
    setWidgetItems([html('w1')]);
    webviews.registerPlaceholder('w1', panel(view));
    overlayRegistry.setOverlay('topbar', true, { x: 0, y: 0, width: 1000, height: 1000 });
    await nextFrame();
    expect(lastViews()[0].visible).toBe(false);
    overlayRegistry.setOverlay('topbar', false);
    await nextFrame();
    expect(lastViews()[0].visible).toBe(true);
  });
});

describe('scheduling', () => {
  it('gives one apply per frame and at most one more after an apply in flight', async () => {
    setWidgetItems([html('w1')]);
    webviews.registerPlaceholder('w1', panel({ x: 0, y: 0, width: 10, height: 10 }));
    for (let i = 0; i < 20; i++) webviews.scheduleApply();
    let release;
    answers.widgets_apply = () => new Promise((r) => (release = r));
    await nextFrame();
    expect(applies()).toHaveLength(1);
    // While it is in flight, more requests, even across frames, add exactly one apply.
    for (let i = 0; i < 5; i++) {
      webviews.scheduleApply();
      await nextFrame();
    }
    expect(applies()).toHaveLength(1);
    delete answers.widgets_apply;
    release();
    await nextFrame();
    await nextFrame();
    expect(applies()).toHaveLength(2);
    await nextFrame();
    expect(applies()).toHaveLength(2);
  });

  it('warns about a rejected apply and applies again next time', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    answers.widgets_apply = () => {
      throw 'window "main" not found';
    };
    webviews.scheduleApply();
    await nextFrame();
    expect(warn).toHaveBeenCalledWith('widgets_apply failed', 'window "main" not found');
    webviews.scheduleApply();
    await nextFrame();
    expect(applies()).toHaveLength(2);
  });

  it('a drag hides every view at once, and its end shows them again', async () => {
    setWidgetItems([html('w1')]);
    webviews.registerPlaceholder('w1', panel({ x: 0, y: 0, width: 10, height: 10 }));
    await nextFrame();
    calls.length = 0;
    webviews.setDragSuspended(true);
    webviews.setDragSuspended(true);
    expect(hideAlls()).toHaveLength(1);
    webviews.scheduleApply();
    await nextFrame();
    expect(lastViews()[0].visible).toBe(false);
    webviews.setDragSuspended(false);
    await nextFrame();
    expect(lastViews()[0].visible).toBe(true);
  });

  it('is connected to the docking grid through its hub', async () => {
    setWidgetItems([html('w1')]);
    placementHub.registerPlaceholder('w1', panel({ x: 1, y: 2, width: 3, height: 4 }));
    await nextFrame();
    expect(lastViews()).toEqual([expect.objectContaining({ id: 'w1', x: 1, y: 2 })]);
  });
});

describe('reload and save link', () => {
  it('reloads a web page natively and bumps the counter of any other widget', async () => {
    setWidgetItems([html('w1'), { id: 'w2', kind: 'rss', url: 'https://feed.test/' }]);
    await webviews.reloadWidget('w1');
    expect(calls).toEqual([{ cmd: 'widget_reload', args: { id: 'w1' } }]);
    const before = reloadCounters.w2 ?? 0;
    await webviews.reloadWidget('w2');
    await webviews.reloadWidget('nobody');
    expect(reloadCounters.w2).toBe(before + 1);
    expect(reloadCounters.nobody).toBeGreaterThan(0);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    answers.widget_reload = () => {
      throw 'widget w1 is not open';
    };
    await webviews.reloadWidget('w1');
    expect(warn).toHaveBeenCalledWith('widget_reload failed', 'widget w1 is not open');
  });

  it('stores the current address as the configured one', async () => {
    setWidgetItems([html('w1', { url: ' https://w1.test/ ' }), { id: 'w2', kind: 'notes' }]);
    answers.widget_current_url = () => 'https://w1.test/';
    expect(await webviews.saveCurrentLink('w1')).toBe('https://w1.test/');
    expect(widgetStore.items[0].url).toBe(' https://w1.test/ ');
    answers.widget_current_url = () => ' https://w1.test/next ';
    expect(await webviews.saveCurrentLink('w1')).toBe('https://w1.test/next');
    expect(widgetStore.items[0].url).toBe('https://w1.test/next');
    answers.widget_current_url = () => '';
    expect(await webviews.saveCurrentLink('w1')).toBe(null);
    expect(await webviews.saveCurrentLink('w2')).toBe(null);
    answers.widget_current_url = () => {
      throw 'widget w1 is not open';
    };
    await expect(webviews.saveCurrentLink('w1')).rejects.toBe('widget w1 is not open');
  });
});
