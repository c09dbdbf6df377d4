// The real program under Xvfb: window shown only on request, close handshake, single instance,
// fullscreen with the exit item and the menu bar that comes down at the top edge, and the startup
// watchdog.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  colours, launch, pixel, requestClose, screenshot, screenshotDrawn, sleep, startDisplay, visibleWindows, waitFor, windowRect, xdotool,
} from './app.js';

test('window, close handshake and second launch', async (t) => {
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const app = await launch({ display: x.display });
  t.after(() => app.stop());

  // The page answers, and the window becomes visible only through show_main_window.
  assert.equal(await app.invoke('app_version'), '35.1030');
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'visible window' });
  await waitFor(() => app.eval(`!!document.querySelector('.dv-sash')`), { what: 'the wall' });
  const shownAt = Date.now();
  await waitFor(() => colours(screenshot(x.display, 'shell-window.png'), { y: 50, height: 700 }) > 20, {
    timeout: 15000,
    step: 250,
    what: 'the painted wall',
  });
  t.diagnostic(`wall painted ${Date.now() - shownAt} ms after it was laid out`);

  // A second launch hands over and exits 0; the first keeps running.
  const second = await launch({ display: x.display, home: app.home });
  const r2 = await second.waitExit(10000);
  assert.equal(r2.code, 0);
  assert.match(second.stdout, /^Velmorant Dashboard is already running: its window was brought to the front\.\n$/);
  assert.equal(await app.invoke('app_version'), '35.1030');
  await second.stop();

  // Closing once emits app://flush; the page's flush_complete ends the process with 0.
  await app.eval(`window.__velmorantEvent = (name) => name === 'app://flush' && window.__e2eInvoke('flush_complete'), true`);
  const closedAt = Date.now();
  requestClose(x.display);
  await app.waitEvent('app://flush', 3000);
  const r = await app.waitExit(3000);
  assert.equal(r.code, 0);
  assert.ok(r.at - closedAt < 1500, `exited ${r.at - closedAt} ms after the close`);
  const state = JSON.parse(readFileSync(join(app.home, '.config/de.brenquista.velmorant.dashboard/.window-state.json')));
  // The minimum where the 1280 × 900 screen has room for it; across, the window and the window
  // manager's borders share the screen's 1280 pixels.
  assert.ok(state.main.width > 1270 && state.main.width <= 1280 && state.main.height >= 800, JSON.stringify(state));
});

test('fullscreen toggles and the exit item follows', async (t) => {
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const app = await launch({ display: x.display });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'visible window' });
  assert.equal(await app.invoke('toggle_fullscreen'), true);
  assert.equal(await app.invoke('plugin:window|is_fullscreen'), true);
  await assert.rejects(app.invoke('plugin:window|set_fullscreen', { value: false }), /not allowed/);
  assert.equal(await app.invoke('toggle_fullscreen'), false);
  // F11 through the interface, then Escape in fullscreen reaches the menu item: menu://key
  // "Escape", which the interface answers by leaving fullscreen.
  await sleep(300);
  xdotool(x.display, 'key', 'F11');
  await waitFor(() => app.invoke('plugin:window|is_fullscreen'), { what: 'fullscreen entered' });
  await sleep(300);
  xdotool(x.display, 'key', 'Escape');
  const ev = await app.waitEvent('menu://key', 3000);
  assert.equal(ev.payload, 'Escape');
  await waitFor(async () => !(await app.invoke('plugin:window|is_fullscreen')), { what: 'fullscreen left' });
  // Outside fullscreen the item is disabled and Escape goes to the page: no second menu://key.
  // (The menu's accelerator would take the key before the page.)
  await app.eval(`window.__escapes = 0; addEventListener('keydown', (e) => e.key === 'Escape' && window.__escapes++, true), true`);
  await sleep(300);
  xdotool(x.display, 'key', 'Escape');
  await waitFor(() => app.eval('window.__escapes === 1'), { what: 'the page to get Escape' });
  assert.equal(app.events.filter((e) => e.name === 'menu://key').length, 1);
});

test('a close without an answer ends after one second', async (t) => {
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const app = await launch({ display: x.display });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'visible window' });
  // The page never answers app://flush.
  await app.eval(`window.__velmorantEvent = () => {}, true`);
  const closedAt = Date.now();
  requestClose(x.display);
  const r = await app.waitExit(4000);
  assert.equal(r.code, 0);
  assert.ok(r.at - closedAt >= 900, `exited after ${r.at - closedAt} ms`);
});

test('the startup watchdog ends a program whose window never shows', { timeout: 70000 }, async (t) => {
  const x = await startDisplay();
  t.after(() => x.stop());
  const app = await launch({ display: x.display, holdShow: true });
  t.after(() => app.stop());
  // The page has asked for its window (the request is held back), and the window stays hidden.
  await waitFor(() => app.eval('window.__e2eShowHeld === true'), { what: 'the request to show the window' });
  assert.equal(visibleWindows(x.display).length, 0);
  const r = await app.waitExit(55000);
  assert.equal(r.code, 5);
  assert.match(app.stderr, /^Velmorant Dashboard could not bring up its window within 45 seconds and will close\.\n\nPlease start it again\./m);
});

test('confirm and prompt are answered by native dialogs', async (t) => {
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const app = await launch({ display: x.display });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'visible window' });
  const dialog = async () => {
    await waitFor(() => visibleWindows(x.display, '^Dashboard$').length === 2, { what: 'dialog' });
    await sleep(300);
  };
  const answers = [];
  const ask = (js) => app.eval(js, 20000).then((v) => answers.push(v));

  let pending = ask(`confirm('Really delete this preset?')`);
  await dialog();
  // The dialog, the smaller window, shows its question and buttons.
  const [box] = visibleWindows(x.display, '^Dashboard$').map((id) => windowRect(x.display, id)).sort((a, b) => a.width - b.width);
  await screenshotDrawn(x.display, 'shell-confirm.png', box);
  xdotool(x.display, 'key', 'Escape');
  await pending;
  pending = ask(`confirm('Really delete this preset?')`);
  await dialog();
  xdotool(x.display, 'key', 'Return');
  await pending;
  pending = ask(`prompt('Link address', 'https://')`);
  await dialog();
  xdotool(x.display, 'type', 'example.org');
  xdotool(x.display, 'key', 'Return');
  await pending;
  pending = ask(`prompt('Link address', 'https://')`);
  await dialog();
  xdotool(x.display, 'key', 'Escape');
  await pending;
  assert.deepEqual(answers, [false, true, 'https://example.org', null]);
});

test('in fullscreen the menu bar comes down at the top edge, and its exit item can be clicked', async (t) => {
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const app = await launch({ display: x.display, settings: { dashboardSeeded: true } });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'visible window' });
  await sleep(300);
  xdotool(x.display, 'key', 'F11');
  await waitFor(() => app.invoke('plugin:window|is_fullscreen'), { what: 'fullscreen entered' });

  // The bar's own ground, where the page's top bar is dark.
  const BAR = 'srgb(246,245,244)';
  const barShown = (name) => pixel(screenshot(x.display, `shell-menubar-${name}.png`), 640, 10) === BAR;
  const pointer = (px, py) => xdotool(x.display, 'mousemove', String(px), String(py));
  pointer(640, 400);
  // The page's top bar is drawn at the top edge: no menu bar in fullscreen at first.
  await waitFor(() => {
    const file = screenshot(x.display, 'shell-menubar-hidden.png');
    return pixel(file, 640, 10) !== BAR && colours(file, { width: 1280, height: 48 }) > 10;
  }, { timeout: 5000, step: 200, what: 'the page at the top edge' });
  pointer(640, 0);
  await waitFor(() => barShown('edge'), { timeout: 5000, step: 200, what: 'the menu bar at the top edge' });
  pointer(640, 300);
  await waitFor(() => !barShown('left'), { timeout: 5000, step: 200, what: 'the menu bar gone again' });

  pointer(640, 0);
  await waitFor(() => barShown('again'), { timeout: 5000, step: 200, what: 'the menu bar back' });
  // The words of the bar ("File", "View") as runs of dark pixels along its middle row.
  const row = execFileSync('convert', [screenshot(x.display, 'shell-menubar-again.png'), '-crop', '300x1+0+12', 'txt:-'])
    .toString().split('\n').slice(1).filter(Boolean)
    .map((line) => Number(line.match(/\((\d+),(\d+),(\d+)/).slice(1).reduce((a, b) => a + Number(b), 0)) < 450);
  const words = [];
  row.forEach((dark, i) => {
    const last = words.at(-1);
    if (dark && last && i - last.end < 8) last.end = i;
    else if (dark) words.push({ start: i, end: i });
  });
  assert.equal(words.length, 2, JSON.stringify(words));
  const view = Math.round((words[1].start + words[1].end) / 2);
  pointer(view, 12);
  xdotool(x.display, 'click', '1');
  // The View menu opens as a window of its own below the bar, with its item drawn.
  const [menu] = await waitFor(() => {
    const found = xdotool(x.display, 'search', '--onlyvisible', '--class', '.').trim().split('\n')
      .map((id) => ({ id, ...windowRect(x.display, id) }))
      .filter((w) => w.y >= 20 && w.y < 40 && Math.abs(w.x - view) < 60 && w.width < 400 && w.height > 10);
    return found.length > 0 && found;
  }, { timeout: 5000, step: 200, what: 'the open View menu' });
  await screenshotDrawn(x.display, 'shell-menubar-view-open.png', menu, { min: 5 });
  pointer(view + 20, 40);
  await sleep(300);
  xdotool(x.display, 'click', '1');
  const ev = await app.waitEvent('menu://key', 3000);
  assert.equal(ev.payload, 'Escape');
  await waitFor(async () => !(await app.invoke('plugin:window|is_fullscreen')), { what: 'fullscreen left' });
});
