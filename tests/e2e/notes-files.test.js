// The notes and file panels in the real program under Xvfb, on real files: text typed into the
// notes editor is saved and survives a kill; notes panels follow their file as other programs
// change it, and keep an unsaved edit beside a file changed under it; a file panel follows its
// file through in-place writes, a rename-replacement, removal and re-creation, and shows a big
// picture whole.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, existsSync, writeFileSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, pageOrigin, startDisplay, screenshot, colours, waitFor, xdotool, sleep, requestClose } from './app.js';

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

/** Clicks into the first notes editor once the splash has gone and types at the end of its text. */
async function typeIntoNotes(app, display, text) {
  const at = await onScreen(app, display, '.notes .ProseMirror');
  await waitFor(
    async () => {
      xdotool(display, 'mousemove', String(at.x), String(at.y), 'click', '1');
      return app.eval(`!document.querySelector('.splash') && document.activeElement?.classList.contains('ProseMirror')`);
    },
    { timeout: 15000, step: 300, what: 'the editor focused by a click' },
  );
  xdotool(display, 'key', 'ctrl+End');
  xdotool(display, 'type', '--delay', '40', text);
}

test('notes panels follow their file as other programs change it; an unsaved edit on a changed file is kept beside it', async (t) => {
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const home = mkdtempSync(join(tmpdir(), 'velmorant-notes-e2e-'));
  const dir = join(home, 'notes');
  mkdirSync(dir);
  const file = join(dir, 'rundown.html');
  writeFileSync(file, '<p>Morning rundown</p>');
  // Two panels on one file: the second stands for another wall on a shared folder.
  const settings = seeded([
    { id: 'w1', kind: 'notes', notesPath: file },
    { id: 'w2', kind: 'notes', notesPath: file },
  ]);
  const app = await launch({ display: x.display, home, settings });
  t.after(() => app.stop());
  const panels = () => app.eval(`[...document.querySelectorAll('.notes .ProseMirror')].map((e) => e.textContent)`);
  const panelsShow = (texts, what) =>
    waitFor(async () => JSON.stringify(await panels()) === JSON.stringify(texts), { timeout: 15000, what });
  const copies = () => readdirSync(dir).filter((n) => /^rundown \(conflict \d{4}-\d\d-\d\d \d\d\.\d\d( \d+)?\)\.html$/.test(n)).sort();
  await panelsShow(['Morning rundown', 'Morning rundown'], 'the file in both panels');

  // Another program replaces the file by a rename: both panels show it at once.
  writeFileSync(join(dir, 'rundown.html.new'), '<p>Rundown from the other wall</p>');
  renameSync(join(dir, 'rundown.html.new'), file);
  await panelsShow(['Rundown from the other wall', 'Rundown from the other wall'], 'the rename-replacement');

  // The page's one-second save timers are held from here on, so that each save goes out only once
  // the test has changed the file under it, however slowly the machine types.
  await app.eval(`(() => {
    const run = window.setTimeout.bind(window);
    window.__heldSaves = [];
    window.setTimeout = (fn, ms, ...rest) => (ms === 1000 ? (window.__heldSaves.push(fn), 0) : run(fn, ms, ...rest));
    return true;
  })()`);
  const releaseSave = () => app.eval(`(window.__heldSaves.at(-1)(), window.__heldSaves = [], true)`);

  await typeIntoNotes(app, x.display, ' with my lines');
  await waitFor(async () => (await panels())[0] === 'Rundown from the other wall with my lines', { what: 'the typed text' });
  writeFileSync(file, '<p>Rundown changed meanwhile</p>');
  // The second panel, with nothing unsaved, shows the change; the first keeps what was typed.
  await panelsShow(['Rundown from the other wall with my lines', 'Rundown changed meanwhile'], 'the change beside the edit');
  await releaseSave();
  await waitFor(() => app.eval(`!!document.querySelector('.notes .conflict-text')`), { what: 'the conflict notice' });
  const [copy] = copies();
  assert.ok(copy, readdirSync(dir).join(', '));
  assert.equal(readFileSync(join(dir, copy), 'utf8'), '<p>Rundown from the other wall with my lines</p>');
  assert.equal(readFileSync(file, 'utf8'), '<p>Rundown changed meanwhile</p>');
  assert.equal(
    await app.eval(`document.querySelector('.notes .conflict-text').textContent`),
    `rundown.html was changed on disk while this panel had unsaved changes. Your version was kept beside it as ${copy}.`,
  );
  await panelsShow(['Rundown changed meanwhile', 'Rundown changed meanwhile'], 'the file as it is now');
  // The notice with its red bottom line, which the rounding of its box may leave just below.
  const notice = await regionOf(app, x.display, '.notes .conflict');
  const noticeArea = { ...notice, height: notice.height + 2 };
  const shot = await paintedShot(x.display, 'e2e-notes-conflict.png', (f) => share(f, noticeArea, '#f87171') > 0.005 && share(f, noticeArea, '#ffffff') > 0.005);
  assert.ok(colours(shot) > 20, 'the wall is painted');

  // The panel's own save is no change: it reaches the other panel, and no copy is made of it.
  await typeIntoNotes(app, x.display, ' and more');
  await waitFor(async () => (await panels())[0] === 'Rundown changed meanwhile and more', { what: 'the second typed text' });
  await releaseSave();
  await panelsShow(['Rundown changed meanwhile and more', 'Rundown changed meanwhile and more'], 'the saved text in both panels');
  assert.equal(readFileSync(file, 'utf8'), '<p>Rundown changed meanwhile and more</p>');
  // A touch changes nothing either.
  execFileSync('touch', [file]);
  await sleep(1500);
  assert.deepEqual(copies(), [copy]);
  assert.equal(await app.eval(`document.querySelectorAll('.notes .conflict').length`), 1);

  // Closing with an unsaved edit on a file changed under it: the close keeps the edit beside it.
  await typeIntoNotes(app, x.display, ' at the end');
  await waitFor(async () => (await panels())[0] === 'Rundown changed meanwhile and more at the end', { what: 'the last typed text' });
  writeFileSync(file, '<p>Theirs at closing time</p>');
  requestClose(x.display);
  const exit = await app.waitExit(5000);
  assert.equal(exit.code, 0);
  assert.equal(readFileSync(file, 'utf8'), '<p>Theirs at closing time</p>');
  const last = copies().filter((n) => n !== copy);
  assert.equal(last.length, 1, copies().join(', '));
  assert.equal(readFileSync(join(dir, last[0]), 'utf8'), '<p>Rundown changed meanwhile and more at the end</p>');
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
