// A change made through the page is on disk before the program ends: the close handshake runs
// the interface's pending debounced writes, then the process exits 0. When they cannot be saved,
// the user is asked before the window closes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  click, launch, pageOrigin, processEnded, requestClose, screenshot, screenshotDrawn, settingsDir, sleep, startDisplay, visibleWindows, waitFor,
  webProcesses, xdotool,
} from './app.js';

/** A display with a window manager and the program on it, its wall laid out and settled. */
async function startWall(t, home, settings) {
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const app = await launch({ display: x.display, home, settings });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'visible window' });
  // The wall is laid out (and whatever it saves of itself has been saved).
  await waitFor(() => app.eval(`!!document.querySelector('.dv-sash')`), { what: 'the wall' });
  await sleep(1500);
  return { x, app };
}

/**
 * Drags the wall's first vertical sash 120 pixels to the right with the mouse. The page's 600 ms
 * timers are held from the drag on, so the layout save can only go through the close handshake's
 * flush, however long the drag takes on a loaded machine.
 */
async function dragSash(x, app, shots = false) {
  const sash = await app.eval(`(() => {
    const s = [...document.querySelectorAll('.dv-sash')].map((e) => e.getBoundingClientRect())
      .find((r) => r.height > 200 && r.width < 20);
    return s && { x: s.x + s.width / 2, y: s.y + s.height / 2 };
  })()`);
  assert.ok(sash, 'the wall has a vertical sash');
  const o = await pageOrigin(x, app);
  const sx = Math.round(o.x + sash.x);
  const sy = Math.round(o.y + sash.y);
  if (shots) screenshot(x.display, 'flush-before.png');
  await app.eval(`(() => {
    const run = window.setTimeout.bind(window);
    window.__heldSaves = 0;
    window.setTimeout = (fn, ms, ...rest) => (ms === 600 ? (window.__heldSaves++, 0) : run(fn, ms, ...rest));
  })()`);
  xdotool(x.display, 'mousemove', String(sx), String(sy));
  xdotool(x.display, 'mousedown', '1');
  for (let dx = 10; dx <= 120; dx += 10) {
    xdotool(x.display, 'mousemove', String(sx + dx), String(sy));
    await sleep(15);
  }
  xdotool(x.display, 'mouseup', '1');
  await waitFor(() => app.eval('window.__heldSaves > 0'), { what: 'the layout save the drag schedules' });
  if (shots) screenshot(x.display, 'flush-after-drag.png');
}

test('a layout dragged just before closing is saved by the flush', async (t) => {
  const { x, app } = await startWall(t);
  const before = JSON.stringify(app.settings().dashboardLayout);
  await dragSash(x, app, true);
  assert.equal(JSON.stringify(app.settings().dashboardLayout), before, 'the layout is not on disk before the close');
  requestClose(x.display);
  const r = await app.waitExit(3000);
  assert.equal(r.code, 0);
  const after = JSON.stringify(app.settings().dashboardLayout);
  assert.ok(after, 'a layout reached settings.json');
  assert.notEqual(after, before, 'the dragged layout reached settings.json');
});

/**
 * A small disk of its own mounted on the settings folder of a new HOME: `fill` takes all its room,
 * `makeRoom` gives it back. Where this machine lets no file system be mounted (mount needs root),
 * the test is skipped with the reason: null.
 */
function smallDisk(t) {
  const home = mkdtempSync(join(tmpdir(), 'velmorant-e2e-'));
  const dir = settingsDir(home);
  mkdirSync(dir, { recursive: true });
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=4m', 'tmpfs', dir], { stdio: 'pipe' });
  } catch (e) {
    t.skip(`a small disk cannot be mounted here: ${String(e.stderr || e.message).trim()}`);
    return null;
  }
  t.after(() => execFileSync('umount', ['-l', dir]));
  const filler = join(dir, 'filler');
  return {
    home,
    fill() {
      try {
        writeFileSync(filler, Buffer.alloc(8 << 20));
      } catch (e) {
        if (e.code !== 'ENOSPC') throw e;
      }
    },
    makeRoom: () => rmSync(filler),
  };
}

/** The open close dialog's parts and reasons, or null while there is none. */
const closeDialog = (app) =>
  app.eval(`(() => {
    const el = document.querySelector('.close-dialog');
    return el && { names: [...el.querySelectorAll('li')].map((li) => li.textContent), why: el.querySelector('.why').textContent };
  })()`);

test('a close while the disk is full asks first, as long as it takes; kept open, the layout is saved once there is room', async (t) => {
  const disk = smallDisk(t);
  if (!disk) return;
  const { x, app } = await startWall(t, disk.home);
  const before = JSON.stringify(app.settings().dashboardLayout);

  disk.fill();
  await dragSash(x, app);
  const closedAt = Date.now();
  requestClose(x.display);
  const dialog = await waitFor(() => closeDialog(app), { what: 'the close dialog' });
  assert.deepEqual(dialog.names, ['Layout of the wall']);
  assert.match(dialog.why, /^Saving failed: write .*: No space left on device/);
  await waitFor(() => app.eval(`document.querySelector('.close-backdrop').getAnimations().length === 0`), { what: 'the dialog faded in' });
  await screenshotDrawn(x.display, 'flush-close-dialog.png', { x: 380, y: 280, width: 520, height: 300 });
  // Long past the close watchdog's second, and a round of the page watch, the window waits.
  await sleep(Math.max(0, closedAt + 7000 - Date.now()));
  assert.equal(processEnded(app.child.pid), false, 'the program still runs');
  assert.equal(visibleWindows(x.display).length, 1);
  assert.ok(await closeDialog(app), 'the dialog is still open');

  // Escape keeps the window open.
  xdotool(x.display, 'key', 'Escape');
  await waitFor(async () => !(await closeDialog(app)), { what: 'the dialog to close' });
  assert.equal(visibleWindows(x.display).length, 1);
  assert.equal(JSON.stringify(app.settings().dashboardLayout), before, 'nothing reached the disk');

  // With room again, the next close saves the layout and ends without asking (an open dialog
  // would hold the program past the wait).
  disk.makeRoom();
  requestClose(x.display);
  const r = await app.waitExit(5000);
  assert.equal(r.code, 0);
  assert.notEqual(JSON.stringify(app.settings().dashboardLayout), before, 'the dragged layout reached settings.json');
});

test('a second close request while the close dialog is open ends the program at once, the file whole', async (t) => {
  const disk = smallDisk(t);
  if (!disk) return;
  const { x, app } = await startWall(t, disk.home);
  const before = app.settings();

  disk.fill();
  await dragSash(x, app);
  requestClose(x.display);
  await waitFor(() => closeDialog(app), { what: 'the close dialog' });
  // The dialog holds the close watchdog for good: only the second request can end the program.
  requestClose(x.display);
  const r = await app.waitExit(5000);
  assert.equal(r.code, 0);
  assert.deepEqual(app.settings(), before);
});

test('a close dialog lost with its page calls the close off: the page loaded again asks again at the next close', async (t) => {
  const disk = smallDisk(t);
  if (!disk) return;
  const { x, app } = await startWall(t, disk.home);
  disk.fill();
  await dragSash(x, app);
  requestClose(x.display);
  await waitFor(() => closeDialog(app), { what: 'the close dialog' });

  // The page's web process ends while the dialog is open; the core loads the page again.
  const [page] = webProcesses(app.child.pid);
  assert.ok(page, 'the main view has a web process');
  await app.eval('window.__beforeTheEnd = true');
  process.kill(page, 'SIGKILL');
  await waitFor(
    async () => (await app.eval(`!window.__beforeTheEnd && !document.querySelector('.splash') && !!document.querySelector('.dv-sash')`, 2000).catch(() => false)) || false,
    { timeout: 30000, step: 500, what: 'the page loaded again with its wall' },
  );
  await sleep(1500);

  // A change the full disk refuses, then a close: the user is asked again, as long as it takes.
  await dragSash(x, app);
  requestClose(x.display);
  await waitFor(() => closeDialog(app), { what: 'the close dialog of the page loaded again' });
  await sleep(2000);
  assert.equal(processEnded(app.child.pid), false, 'the program still runs');
  await screenshotDrawn(x.display, 'flush-close-dialog-again.png', { x: 380, y: 280, width: 520, height: 300 });
});

test('a close while a notes panel cannot save its text asks first, naming the file; the file keeps what it held', async (t) => {
  const disk = smallDisk(t);
  if (!disk) return;
  const file = join(settingsDir(disk.home), 'desk.html');
  writeFileSync(file, '<p>Desk</p>');
  const items = [{ id: 'w1', kind: 'notes', notesPath: file }, { id: 'w2', kind: 'clock' }];
  const { x, app } = await startWall(t, disk.home, { widgets: { count: items.length, items } });
  await waitFor(async () => (await app.eval(`document.querySelector('.notes .ProseMirror')?.textContent`)) === 'Desk', { what: 'the notes text' });

  disk.fill();
  await click(x, app, '.notes .ProseMirror');
  xdotool(x.display, 'key', 'ctrl+End');
  xdotool(x.display, 'type', '--delay', '40', ' duty');
  await waitFor(() => app.eval(`document.querySelector('.notes .save-state')?.textContent === '○ Save failed'`), { what: 'the failed save' });
  requestClose(x.display);
  const dialog = await waitFor(() => closeDialog(app), { what: 'the close dialog' });
  // The wall's layout, first saved at this start, may be named beside it.
  assert.ok(dialog.names.includes(`Notes in ${file}`), `the dialog names ${dialog.names.join(', ')}`);
  assert.match(dialog.why, /^Saving failed: .*No space left on device/);
  await waitFor(() => app.eval(`document.querySelector('.close-backdrop').getAnimations().length === 0`), { what: 'the dialog faded in' });
  await screenshotDrawn(x.display, 'flush-close-dialog-notes.png', { x: 380, y: 280, width: 520, height: 300 });
  await sleep(2000);
  assert.equal(processEnded(app.child.pid), false, 'the program still runs');
  assert.equal(readFileSync(file, 'utf8'), '<p>Desk</p>');

  // Closed anyway, the file is whole.
  await click(x, app, '.close-dialog button.danger');
  assert.equal((await app.waitExit(5000)).code, 0);
  assert.equal(readFileSync(file, 'utf8'), '<p>Desk</p>');
});
