// The bars and the configuration drawer in the real program under Xvfb and openbox, worked with
// xdotool as a user would: the AI server test against the core tests' loopback peer, the native
// confirmation of a preset's deletion, the look picked in the top bar surviving a restart (also
// without the web data folder), the language, the settings folder moved from where earlier
// versions kept it, fullscreen, and the GTK file chooser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { createServer } from 'node:net';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  BUILD, chooseFile, click, elementOnScreen, launch, oldSettingsDir, pageOrigin, processEnded, processTree, requestClose,
  screenPixel, screenshot, screenshotDrawn, settingsDir, sleep, startDisplay, visibleWindows, waitFor, windowRect, xdotool,
} from './app.js';
import { messagesDe } from '../../src/lib/i18n/messages/de.js';

const identifier = 'de.brenquista.velmorant.dashboard';
const clockWall = {
  dashboardSeeded: true,
  widgets: { count: 1, items: [{ id: 'w1', kind: 'clock', title: '', url: '', clockCity: 'Zurich', clockTimezone: 'Europe/Zurich', clockTimeFormat: 'system' }] },
};

/** The core tests' AI server peer holding `models`; resolves with {host, stop}. */
async function aiPeer(models) {
  const child = spawn(join(BUILD, 'velmorant-ollama-peer'), models, { stdio: ['pipe', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    child.stdout.once('data', (d) => resolve(Number(String(d).trim())));
    child.once('exit', (code) => reject(new Error(`AI peer exited ${code}`)));
  });
  return { host: `127.0.0.1:${port}`, stop: () => child.stdin.end() };
}

/** A loopback port nobody listens on. */
async function closedPort() {
  const server = createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

/** Starts display and program (with launch's `options`); `t.after` ends both. */
async function start(t, settings, home, options = {}) {
  const x = t.display ?? (await startDisplay({ wm: true }));
  if (!t.display) t.after(() => x.stop());
  t.display = x;
  const app = await launch({ display: x.display, settings, home, ...options });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'visible window' });
  await waitFor(() => app.eval(`!!document.querySelector('.shell') && !document.querySelector('.splash')`), {
    timeout: 20000,
    what: 'the frame',
  });
  return { x, app };
}

const text = (app, selector) => app.eval(`document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`);

async function openSystemTab(x, app) {
  await click(x, app, '#zr-topbar .menu-trigger');
  await click(x, app, '#zr-topbar [data-entry=config]');
  await click(x, app, '.drawer [role=tab]', 'System');
}

/** Replaces the text of the focused field and presses Return. */
function retype(x, value) {
  xdotool(x.display, 'key', 'ctrl+a');
  xdotool(x.display, 'type', '--delay', '20', value);
  xdotool(x.display, 'key', 'Return');
}

test('system tab: the AI server test against a real peer, and the stored setting', async (t) => {
  const holding = await aiPeer(['qwen2.5:1.5b', 'llama3']);
  const without = await aiPeer(['llama3']);
  t.after(() => [holding, without].forEach((p) => p.stop()));
  const closed = await closedPort();
  const { x, app } = await start(t, clockWall);
  await openSystemTab(x, app);
  await click(x, app, '.drawer input[placeholder="192.0.2.50:11434"]');

  const statusFor = async (host, word) => {
    retype(x, host);
    await waitFor(async () => (await text(app, '.cfg-status'))?.includes(word), { timeout: 8000, what: `${word} for ${host}` });
    return text(app, '.cfg-status');
  };
  let status = await statusFor(holding.host, 'Reachable');
  assert.match(status, /● Reachable/);
  assert.match(status, /2 model\(s\) available on the server\./);
  // The status box is painted with its text on the screen.
  await screenshotDrawn(x.display, 'config-e2e-system-reachable.png', await elementOnScreen(x, app, '.cfg-status'));
  status = await statusFor(without.host, 'pull it there');
  assert.match(status, /The server does not have the model “qwen2\.5:1\.5b”/);
  status = await statusFor(`127.0.0.1:${closed}`, 'Not reachable');
  assert.match(status, /○ Not reachable/);
  await screenshotDrawn(x.display, 'config-e2e-system-unreachable.png', await elementOnScreen(x, app, '.cfg-status'));
  await waitFor(() => app.settings().ollama?.host === `127.0.0.1:${closed}`, { what: 'stored ollama' });
  assert.deepEqual(app.settings().ollama, { host: `127.0.0.1:${closed}`, model: 'qwen2.5:1.5b' });
  // The core took the settings too.
  assert.equal((await app.invoke('ollama_status')).baseUrl, `http://127.0.0.1:${closed}`);
});

test('deleting a preset asks natively: Escape keeps it, Return removes it', async (t) => {
  const preset = { id: 'p1', name: 'Morning', createdAt: '2024-01-01T00:00:00.000Z', widgets: clockWall.widgets.items, layout: null };
  const { x, app } = await start(t, { ...clockWall, dashboardPresets: [preset] });
  const confirmPanel = () =>
    waitFor(() => {
      const found = visibleWindows(x.display);
      return found.length === 2 && found;
    }, { what: 'the confirmation panel' });
  await click(x, app, '.bottombar .trigger');
  await click(x, app, '.preset-menu button[aria-label="Delete Morning"]');
  // The panel, the smaller of the two windows, shows its question and buttons.
  const [panel] = (await confirmPanel()).map((id) => windowRect(x.display, id)).sort((a, b) => a.width - b.width);
  assert.ok(panel.width < 640, `the confirmation panel is ${panel.width} wide`);
  await screenshotDrawn(x.display, 'config-e2e-confirm.png', panel);
  xdotool(x.display, 'key', 'Escape');
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'panel gone' });
  await sleep(600);
  assert.deepEqual(app.settings().dashboardPresets.map((p) => p.id), ['p1']);
  assert.equal(await app.eval(`document.querySelectorAll('.preset-menu .name').length`), 1);
  await click(x, app, '.preset-menu button[aria-label="Delete Morning"]');
  await confirmPanel();
  await sleep(300);
  xdotool(x.display, 'key', 'Return');
  await waitFor(() => app.settings().dashboardPresets?.length === 0, { what: 'preset removed from settings.json' });
});

/** The sRGB bytes of a CSS colour, as the page paints it. */
const paintedColour = (app, css) =>
  app.eval(`(() => { const c = document.createElement('canvas').getContext('2d'); c.fillStyle = ${css};
    c.fillRect(0, 0, 1, 1); return [...c.getImageData(0, 0, 1, 1).data.slice(0, 3)]; })()`);

async function assertPaintedLook(x, app, name) {
  assert.deepEqual(
    await app.eval(`[document.documentElement.dataset.theme, document.documentElement.dataset.mode]`),
    ['alcudia', 'light'],
  );
  const card = await paintedColour(app, `getComputedStyle(document.documentElement).getPropertyValue('--bg-card')`);
  const bar = await app.eval(`(() => { const r = document.querySelector('.title').getBoundingClientRect(); return { x: r.x - 30, y: r.y + r.height / 2 }; })()`);
  const o = await pageOrigin(x, app);
  await sleep(300);
  const file = screenshot(x.display, name);
  const seen = screenPixel(file, Math.round(o.x + bar.x), Math.round(o.y + bar.y));
  assert.ok(seen.every((v, i) => Math.abs(v - card[i]) <= 2), `top bar painted ${seen}, --bg-card is ${card}`);
}

test('theme, light mode and language picked in the top bar survive restarts', async (t) => {
  const first = await start(t, clockWall);
  const { x } = first;
  let app = first.app;
  await click(x, app, '.theme-trigger');
  await click(x, app, '#zr-topbar .menu .item', 'Alcudia');
  await click(x, app, '#zr-topbar .mode');
  await click(x, app, '.language-trigger');
  await screenshotDrawn(x.display, 'config-e2e-language-list.png', await elementOnScreen(x, app, '#zr-topbar .menu'));
  await click(x, app, '#zr-topbar .menu .item', 'Deutsch');
  await waitFor(() => app.settings().language === 'de', { what: 'stored look' });
  assert.deepEqual([app.settings().theme, app.settings().mode], ['alcudia', 'light']);
  assert.equal(await app.eval(`document.querySelector('.menu-trigger').title`), messagesDe.topbar.menu);
  assert.equal(await text(app, '.bottombar .trigger'), messagesDe.preset.trigger);
  const home = app.home;

  for (const [round, dropWebData] of [[1, false], [2, true]]) {
    const helpers = processTree(app.child.pid).slice(1);
    requestClose(x.display);
    assert.equal((await app.waitExit(5000)).code, 0);
    const { e2e, ...saved } = app.settings();
    void e2e;
    if (dropWebData) {
      // The engine's network process writes the page's storage there for a moment after the
      // program has ended: the folder goes once nothing writes to it any more.
      await waitFor(() => helpers.every(({ pid }) => processEnded(pid)), { what: "the program's web processes ended" });
      assert.ok(existsSync(join(home, '.local/share', identifier)), 'the web data folder exists');
      rmSync(join(home, '.local/share', identifier), { recursive: true, force: true });
    }
    app = (await start(t, saved, home)).app;
    await waitFor(() => app.eval(`document.documentElement.lang === 'de'`), { what: 'language applied' });
    await assertPaintedLook(x, app, `config-e2e-restart-${round}.png`);
  }
});

test('a settings folder where earlier versions kept it is moved at the start, and its wall shows', async (t) => {
  const home = mkdtempSync(join(tmpdir(), 'velmorant-e2e-'));
  const old = oldSettingsDir(home);
  mkdirSync(old, { recursive: true });
  writeFileSync(join(old, 'dashboard.cfg'), 'html_reload_minutes=30\n');
  // A file kept elsewhere and linked in, as dotfile managers do, with a relative link.
  mkdirSync(join(home, 'dotfiles'));
  writeFileSync(join(home, 'dotfiles', 'notes.html'), '<p>kept</p>');
  symlinkSync('../../../../../dotfiles/notes.html', join(old, 'notes.html'));
  const { x, app } = await start(t, clockWall, home, { oldFolder: true });
  await waitFor(() => app.eval(`!!document.querySelector('.clock-widget .time')?.textContent.trim()`), {
    what: 'the wall of the moved folder',
  });
  assert.deepEqual(app.settings().widgets, clockWall.widgets);
  assert.equal(existsSync(old), false, 'nothing is left at the old place');
  assert.equal(existsSync(join(home, 'Library')), false, 'nor the folders that held it');
  assert.equal(readFileSync(join(settingsDir(home), 'dashboard.cfg'), 'utf8'), 'html_reload_minutes=30\n');
  assert.deepEqual(await app.invoke('get_dashboard_config'), { htmlReloadMinutes: 30 });
  assert.equal(await app.invoke('notes_read', { path: join(settingsDir(home), 'notes.html') }), '<p>kept</p>');
  await screenshotDrawn(x.display, 'config-e2e-moved-folder.png', await elementOnScreen(x, app, '.clock-widget'));
});

test('fullscreen from the top bar and back; the file chooser of the file form', async (t) => {
  const { x, app } = await start(t, clockWall);
  await click(x, app, '#zr-topbar .fullscreen-button');
  await waitFor(() => app.eval(`!!document.querySelector('#zr-topbar.fullscreen') && !document.querySelector('.bottombar')`), {
    what: 'compact top bar',
  });
  // The compact top bar is drawn at the screen's top edge: no frame, no menu bar above the page.
  const bar = await elementOnScreen(x, app, '#zr-topbar');
  assert.deepEqual([bar.x, bar.y, bar.width], [0, 0, 1280]);
  await screenshotDrawn(x.display, 'config-e2e-fullscreen.png', bar);
  assert.equal(await app.invoke('plugin:window|is_fullscreen'), true);
  await click(x, app, '#zr-topbar button[aria-label="Exit fullscreen (F11)"]');
  await waitFor(() => app.eval(`!!document.querySelector('.bottombar')`), { what: 'bottom bar back' });
  assert.equal(await app.invoke('plugin:window|is_fullscreen'), false);

  // The file chooser's command is served: a mistyped argument is refused before any panel opens.
  const probe = await app.invoke('notes_pick_file', { save: 'x' }).then(() => '', (e) => String(e));
  assert.match(probe, /^invalid args `save` for command `notes_pick_file`: /);
  // The GTK chooser: a typed path lands in the form; Escape changes nothing.
  const target = join(app.home, 'report.txt');
  execFileSync('sh', ['-c', `echo report > '${target}'`]);
  await click(x, app, '#zr-topbar .menu-trigger');
  await click(x, app, '#zr-topbar [data-entry=config]');
  await click(x, app, '.drawer [role=tab]', 'Widgets');
  await click(x, app, '.cfg-add[data-kind=file]');
  await click(x, app, '.cfg-entry.open .cfg-file .cfg-button', 'Choose file…');
  const [chooser] = await waitFor(() => {
    const found = visibleWindows(x.display, '^Choose a file$');
    return found.length > 0 && found;
  }, { what: 'the file chooser' });
  await screenshotDrawn(x.display, 'config-e2e-file-chooser.png', windowRect(x.display, chooser), { min: 20 });
  await chooseFile(x.display, 'Choose a file', target, async () => (await text(app, '.cfg-entry.open .cfg-path')) === target);
  await click(x, app, '.cfg-entry.open .cfg-file .cfg-button', 'Choose file…');
  const [again] = await waitFor(() => {
    const found = visibleWindows(x.display, '^Choose a file$');
    return found.length > 0 && found;
  }, { what: 'the file chooser again' });
  await sleep(600);
  xdotool(x.display, 'windowactivate', '--sync', again);
  xdotool(x.display, 'key', 'Escape');
  await waitFor(() => !visibleWindows(x.display, '^Choose a file$').length, { what: 'the chooser closed by Escape' });
  assert.equal(await text(app, '.cfg-entry.open .cfg-path'), target);
});
