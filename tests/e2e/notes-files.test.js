// The notes and file panels in the real program under Xvfb, on real files: text typed into the
// notes editor is saved and survives a kill, and a file panel follows its file through in-place
// writes, a rename-replacement, removal and re-creation, and shows a big picture whole.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, existsSync, writeFileSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, pageOrigin, startDisplay, screenshot, colours, waitFor, xdotool, sleep } from './app.js';

const seeded = (items) => ({ dashboardSeeded: true, widgets: { count: items.length, items } });

/** Where an element of the page is on the screen: the centre of its box. */
async function onScreen(app, display, selector) {
  const box = await waitFor(
    () =>
      app.eval(`(() => {
        const r = document.querySelector(${JSON.stringify(selector)})?.getBoundingClientRect();
        return r && r.width > 0 && { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      })()`),
    { timeout: 30000, what: selector },
  );
  const origin = await pageOrigin({ display }, app);
  return { x: Math.round(origin.x + box.x), y: Math.round(origin.y + box.y) };
}

/** The share of a screen region's pixels within `fuzz` per cent of a colour. */
function share(file, { x, y, width, height }, colour, fuzz = 12) {
  const out = execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '+repage', '-fuzz', `${fuzz}%`,
    '-fill', 'black', '+opaque', colour, '-fill', 'white', '-opaque', colour, '-format', '%[fx:mean]', 'info:']);
  return Number(out.toString().trim());
}

/** Takes screenshots until one passes the check (the screen follows the page a little later). */
function paintedShot(display, name, check) {
  return waitFor(
    () => {
      const shot = screenshot(display, name);
      return check(shot) && shot;
    },
    { timeout: 20000, step: 500, what: `the screen of ${name}` },
  );
}

/**
 * The screen region of an element of the page, 30 pixels taller at the top: under a window
 * manager the window's reported place can be off by its title bar.
 */
async function regionOf(app, display, selector) {
  const origin = await pageOrigin({ display }, app);
  const r = await app.eval(`(() => {
    const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
  })()`);
  const y = Math.max(0, origin.y + r.y - 30);
  return { x: origin.x + r.x, y, width: r.width, height: r.height + 30 };
}

const pageText = (app, selector) => app.eval(`document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`);

test('text typed into the notes editor is saved, and is there again after a kill', async (t) => {
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const home = mkdtempSync(join(tmpdir(), 'velmorant-notes-e2e-'));
  mkdirSync(join(home, 'notes'));
  const file = join(home, 'notes', 'wall.html');
  const settings = seeded([{ id: 'w1', kind: 'notes', notesPath: file }]);

  const first = await launch({ display: x.display, home, settings });
  t.after(() => first.stop());
  const at = await onScreen(first, x.display, '.notes .ProseMirror');
  assert.equal(existsSync(file), false, 'a missing notes file is not created by reading it');
  // Click into the editor once the splash has gone, as a user would.
  await waitFor(
    async () => {
      xdotool(x.display, 'mousemove', String(at.x), String(at.y), 'click', '1');
      return first.eval(`!document.querySelector('.splash') && document.activeElement?.classList.contains('ProseMirror')`);
    },
    { timeout: 15000, step: 300, what: 'the editor focused by a click' },
  );
  xdotool(x.display, 'type', '--delay', '40', 'Hello wall');
  await waitFor(async () => (await pageText(first, '.notes .save-state')) === '✓ Saved', { timeout: 10000, what: 'the saved mark' });
  assert.equal(readFileSync(file, 'utf8'), '<p>Hello wall</p>');
  await sleep(1500);
  assert.equal(await pageText(first, '.notes .save-state'), '✓ Saved');
  const editorArea = await regionOf(first, x.display, '.notes .ProseMirror');
  const shot = await paintedShot(x.display, 'e2e-notes-saved.png', (f) => share(f, editorArea, '#ffffff') > 0);
  assert.ok(colours(shot) > 20, 'the wall is painted');

  first.child.kill('SIGKILL');
  await first.exited;
  const second = await launch({ display: x.display, home, settings });
  t.after(() => second.stop());
  await waitFor(async () => (await pageText(second, '.notes .ProseMirror')) === 'Hello wall', { timeout: 30000, what: 'the text after a restart' });
  await sleep(1500);
  assert.equal(await pageText(second, '.notes .save-state'), null, 'nothing to save after loading');
  await paintedShot(x.display, 'e2e-notes-restarted.png', (f) => share(f, editorArea, '#ffffff') > 0);
});

test('a file panel follows its file on disk and shows a big picture whole', async (t) => {
  const x = await startDisplay();
  t.after(() => x.stop());
  const home = mkdtempSync(join(tmpdir(), 'velmorant-file-e2e-'));
  const dir = join(home, 'files');
  mkdirSync(dir);
  const file = join(dir, 'status.txt');
  const picture = join(dir, 'big.png');
  writeFileSync(file, 'one\n');
  execFileSync('convert', ['-size', '3000x2000', 'gradient:#2060e0-#e0a020', picture]);
  const app = await launch({
    display: x.display,
    home,
    settings: seeded([
      { id: 'w1', kind: 'file', filePath: file, fileShowFooter: true, fileTextSize: 'large' },
      { id: 'w2', kind: 'file', filePath: picture },
    ]),
  });
  t.after(() => app.stop());

  const text = () => pageText(app, '.file pre');
  const shows = (want, what) => waitFor(async () => (await text()) === want, { timeout: 10000, what });
  await waitFor(async () => (await text()) === 'one\n', { timeout: 30000, what: 'the first read' });
  const watching = await pageText(app, '.file .badge');
  assert.equal(watching, 'Watching');
  const textPanel = await regionOf(app, x.display, '.file:has(pre)');
  const showsText = (f) => share(f, textPanel, '#f87171') === 0 && share(f, textPanel, '#ffffff') > 0;

  writeFileSync(file, 'two\n');
  await shows('two\n', 'an in-place write');
  writeFileSync(join(dir, 'status.txt.new'), 'three\n');
  renameSync(join(dir, 'status.txt.new'), file);
  await shows('three\n', 'a rename-replacement');
  await paintedShot(x.display, 'e2e-file-replaced.png', showsText);
  rmSync(file);
  await waitFor(async () => (await pageText(app, '.file .reason'))?.includes('No such file or directory'), { timeout: 10000, what: 'the error view' });
  await paintedShot(x.display, 'e2e-file-removed.png', (f) => share(f, textPanel, '#f87171') > 0);
  writeFileSync(file, 'five\n');
  await shows('five\n', 'a re-created file');

  const box = await app.eval(`(() => {
    const img = document.querySelector('.file img');
    if (!img || !img.complete) return null;
    const r = img.getBoundingClientRect(), p = img.closest('.file').getBoundingClientRect();
    return { nw: img.naturalWidth, nh: img.naturalHeight, w: r.width, h: r.height, pw: p.width, ph: p.height };
  })()`);
  assert.ok(box, 'the picture is loaded');
  assert.deepEqual([box.nw, box.nh], [3000, 2000]);
  assert.ok(box.w <= box.pw + 0.5 && box.h <= box.ph + 0.5 && Math.abs(box.w / box.h - 1.5) < 0.01, JSON.stringify(box));
  const picturePanel = await regionOf(app, x.display, '.file:has(img)');
  await paintedShot(x.display, 'e2e-file-panels.png', (f) => showsText(f) && share(f, picturePanel, '#797e87', 10) > 0.01);
  assert.equal(await text(), 'five\n');
});
