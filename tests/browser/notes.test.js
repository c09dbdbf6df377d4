// The notes panel in chromium: TipTap bound to a notes file behind the bridge double (an
// in-memory disk answering the notes commands as the core does), typed into with the keyboard.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { openApp } from './harness.js';
import { buildWallPage } from './wall/build.js';
import { closeDialogText } from './ui.js';

let root;
before(async () => {
  root = await buildWallPage();
});

const delay = (ms) => new Promise((r) => setTimeout(r, ms));
const editor = '.notes .ProseMirror';

const sha256 = (text) => createHash('sha256').update(text, 'utf8').digest('hex');
const copyName = (path) => path.replace(/\.html$/, ' (conflict 2026-12-18 10.42).html');

/**
 * Notes files behind the bridge: `files` by path; a text in `failRead[path]` or `failWrite`
 * rejects. A save replaces only the text it names by digest (or a missing file); a conflict copy
 * goes beside the file under the name the core would give it at 10.42 on 18 December 2026.
 */
function notesDisk(files = {}) {
  const disk = { files: { ...files }, failRead: {}, failWrite: null };
  disk.commands = {
    notes_read: ({ path }) => {
      if (disk.failRead[path]) throw disk.failRead[path];
      return disk.files[path] ?? '';
    },
    notes_write: ({ path, html, readSha256 }) => {
      if (disk.failWrite) throw disk.failWrite;
      if (path in disk.files && sha256(disk.files[path]) !== readSha256)
        throw `cannot save ${path}: it was changed on disk since it was read`;
      disk.files[path] = html;
      return null;
    },
    notes_keep_copy: ({ path, html }) => {
      disk.files[copyName(path)] = html;
      return copyName(path);
    },
    notes_watch: null,
    file_unwatch: null,
  };
  return disk;
}

async function openNotes(disk, widget = { notesPath: '/n/a.html' }) {
  const app = await openApp({
    root,
    commands: {
      ...disk.commands,
      load_settings: { dashboardSeeded: true, widgets: { count: 1, items: [{ id: 'w1', kind: 'notes', ...widget }] } },
    },
    wait: '.notes',
  });
  return app;
}

const editorText = (app) => app.page.textContent(editor);
const editorShows = (app, text) =>
  app.page.waitForFunction(([sel, want]) => document.querySelector(sel)?.textContent === want, [editor, text]);
const saveState = (app) => app.page.evaluate(() => document.querySelector('.notes .save-state')?.textContent ?? '');
const showsSaved = (app) => app.page.waitForFunction(() => document.querySelector('.notes .save-state')?.textContent === '✓ Saved');
const footerError = (app) => app.page.evaluate(() => document.querySelector('.notes .footer .error')?.textContent ?? '');

/** Types at the end of the text; resolves with the time the page saw the last key. */
async function typeAtEnd(app, text, keyDelay = 20) {
  await app.page.click(editor);
  await app.page.keyboard.press('Control+End');
  await app.page.evaluate(() => {
    window.addEventListener('keydown', () => (window.__lastKey = Date.now()), { capture: true });
  });
  await app.page.keyboard.type(text, { delay: keyDelay });
  return app.page.evaluate(() => window.__lastKey);
}

/** The close dialog's texts when it names notes files only. */
const notesDialog = {
  title: 'Not everything is saved',
  lead: 'These changes could not be saved:',
  buttons: ['Keep open', 'Close anyway'],
  focused: 'Keep open',
};

/** What the close dialog says, once it shows. */
async function closeDialog(app) {
  await app.page.waitForSelector('.close-dialog');
  return closeDialogText(app.page);
}

const updateWidget = (app, patch) => app.page.evaluate((p) => window.__wall.updateWidget('w1', p), patch);

test('typing saves once, a second after the last key, also after five seconds of typing', async () => {
  const disk = notesDisk({ '/n/a.html': '<p>Start</p>' });
  const app = await openNotes(disk);
  try {
    await editorShows(app, 'Start');
    const lastKey = await typeAtEnd(app, ' one');
    assert.equal(await saveState(app), '● Unsaved');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'notes_write'), 4000);
    const [first] = app.callsOf('notes_write');
    assert.ok(first.at - lastKey >= 950, `saved ${first.at - lastKey} ms after the last key`);
    assert.deepEqual(first.args, { path: '/n/a.html', html: '<p>Start one</p>', readSha256: sha256('<p>Start</p>') });
    await showsSaved(app);

    // Five seconds of steady typing: still one save, after the last key.
    const end = await typeAtEnd(app, ' and then some more words typed for five seconds', 100);
    assert.equal(app.callsOf('notes_write').length, 1, 'no save while typing');
    await app.waitForCalls((calls) => calls.filter((c) => c.cmd === 'notes_write').length === 2, 4000);
    await delay(1500);
    const writes = app.callsOf('notes_write');
    assert.equal(writes.length, 2);
    assert.ok(writes[1].at - end >= 950, `saved ${writes[1].at - end} ms after the last key`);
    assert.equal(disk.files['/n/a.html'], '<p>Start one and then some more words typed for five seconds</p>');
    await app.screenshot('notes-saved');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('the toolbar toggles marks, headings and lists and shows what is active', async () => {
  const disk = notesDisk({ '/n/a.html': '<p>Words</p>' });
  const app = await openNotes(disk);
  try {
    await editorShows(app, 'Words');
    const titles = await app.page.$$eval('.notes .toolbar button', (bs) => bs.map((b) => [b.textContent, b.title, b.getAttribute('aria-label')]));
    assert.deepEqual(titles, [
      ['B', 'Bold', 'Bold'],
      ['I', 'Italic', 'Italic'],
      ['S', 'Strikethrough', 'Strikethrough'],
      ['H1', 'Heading 1', 'Heading 1'],
      ['H2', 'Heading 2', 'Heading 2'],
      ['••', 'Bullet list', 'Bullet list'],
      ['1.', 'Numbered list', 'Numbered list'],
    ]);
    assert.equal(await app.page.$$eval('.notes .toolbar .separator', (s) => s.length), 2);
    await app.page.click(editor);
    await app.page.keyboard.press('Control+End');
    await app.page.keyboard.press('Enter');
    await app.page.click('.notes button[title="Heading 1"]');
    await app.page.waitForFunction((sel) => document.querySelector(sel)?.contains(document.activeElement), editor);
    await app.page.keyboard.type('Title');
    await app.page.keyboard.press('Enter');
    await app.page.click('.notes button[title="Bullet list"]');
    await app.page.click('.notes button[title="Bold"]');
    // The editor takes the focus back from the button in its next animation frame.
    await app.page.waitForFunction((sel) => document.querySelector(sel)?.contains(document.activeElement), editor);
    await app.page.keyboard.type('loud');
    const active = await app.page.$$eval('.notes .toolbar button.active', (bs) => bs.map((b) => b.title));
    assert.deepEqual(active, ['Bold', 'Bullet list']);
    await app.screenshot('notes-toolbar');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'notes_write'), 4000);
    // The starter kit keeps an empty paragraph after a list at the end.
    assert.equal(disk.files['/n/a.html'], '<p>Words</p><h1>Title</h1><ul><li><p><strong>loud</strong></p></li></ul><p></p>');
  } finally {
    await app.close();
  }
});

test('switching the file writes the pending edit to the old file first; a reload reads again', async () => {
  const disk = notesDisk({ '/n/a.html': '<p>A</p>', '/n/b.html': '<p>B</p>' });
  const app = await openNotes(disk);
  try {
    await editorShows(app, 'A');
    await typeAtEnd(app, '1');
    await updateWidget(app, { notesPath: '/n/b.html' });
    await editorShows(app, 'B');
    const steps = app.calls.filter((c) => /^notes_(read|write)$/.test(c.cmd)).map((c) => `${c.cmd} ${c.args.path}`);
    assert.deepEqual(steps, ['notes_read /n/a.html', 'notes_write /n/a.html', 'notes_read /n/b.html']);
    // The watch went with the file, each step after the one before.
    await app.waitForCalls((calls) => calls.filter((c) => c.cmd === 'notes_watch').length === 2);
    const watches = app.calls.filter((c) => c.cmd === 'notes_watch' || c.cmd === 'file_unwatch').map((c) => `${c.cmd} ${c.args.path ?? c.args.id}`);
    assert.deepEqual(watches, ['notes_watch /n/a.html', 'file_unwatch w1', 'notes_watch /n/b.html']);
    assert.equal(disk.files['/n/a.html'], '<p>A1</p>');
    assert.equal(disk.files['/n/b.html'], '<p>B</p>');

    // Another program changed the file: the widget's reload shows it.
    disk.files['/n/b.html'] = '<p>B changed on disk</p>';
    await app.page.evaluate(() => window.__wall.reloadWidget('w1'));
    await editorShows(app, 'B changed on disk');
    await delay(1200);
    assert.equal(app.callsOf('notes_write').length, 1, 'loading is not an edit');
  } finally {
    await app.close();
  }
});

test('a file opened again shows from its first heading, with the cursor at the start', async () => {
  const long = (name) => `<h1>${name}</h1>` + Array.from({ length: 80 }, (_, i) => `<p>Line ${i + 1}</p>`).join('');
  const disk = notesDisk({ '/n/a.html': long('Rundown A'), '/n/b.html': long('Rundown B') });
  const app = await openNotes(disk);
  const view = () =>
    app.page.evaluate(() => {
      const area = document.querySelector('.notes .editing');
      const heading = document.querySelector('.notes h1');
      const a = area.getBoundingClientRect();
      const h = heading.getBoundingClientRect();
      return { heading: heading.textContent, top: area.scrollTop, headingShown: h.top >= a.top - 0.5 && h.bottom <= a.bottom + 0.5 };
    });
  try {
    await app.page.waitForSelector('.notes h1');
    // Each way of opening the file again, after the text was scrolled to its end.
    const reopenings = [
      ['reload', () => app.page.evaluate(() => window.__wall.reloadWidget('w1')), 'Rundown A'],
      ['another file', () => updateWidget(app, { notesPath: '/n/b.html' }), 'Rundown B'],
      ['back to the first', () => updateWidget(app, { notesPath: '/n/a.html' }), 'Rundown A'],
    ];
    for (const [how, reopen, heading] of reopenings) {
      await app.page.click(editor);
      await app.page.keyboard.press('Control+End');
      await app.page.waitForFunction(() => document.querySelector('.notes .editing').scrollTop > 100);
      const reads = app.callsOf('notes_read').length;
      await reopen();
      await app.waitForCalls(() => app.callsOf('notes_read').length === reads + 1);
      await app.page.waitForFunction((h) => document.querySelector('.notes h1')?.textContent === h, heading);
      await app.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.deepEqual(await view(), { heading, top: 0, headingShown: true }, how);
      // Coming back to the editor from the keyboard, typing goes in at the start, where the reader is.
      await app.page.focus(editor);
      await app.page.keyboard.type('X');
      assert.equal((await app.page.textContent('.notes h1')).startsWith('X'), true, `${how}: typed at the start`);
      await app.page.keyboard.press('Backspace');
    }
    await app.screenshot('notes-reopened');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('a failed save keeps the text; the next chance saves it, and a reload waits for it', async () => {
  const disk = notesDisk({ '/n/a.html': '<p>Kept</p>' });
  const app = await openNotes(disk);
  try {
    await editorShows(app, 'Kept');
    disk.failWrite = '/n does not exist';
    await typeAtEnd(app, ' typed');
    await app.page.waitForFunction(() => document.querySelector('.notes .save-state')?.textContent === '○ Save failed');
    assert.equal(await footerError(app), '/n does not exist');
    await app.screenshot('notes-save-failed');

    // A reload must not replace the unsaved text with the file: it tries the save again and stops
    // (the one read is the save's check that the file is still the one it read).
    const reads = app.callsOf('notes_read').length;
    await app.page.evaluate(() => window.__wall.reloadWidget('w1'));
    await app.waitForCalls((calls) => calls.filter((c) => c.cmd === 'notes_write').length === 2);
    await delay(300);
    assert.equal(await editorText(app), 'Kept typed');
    assert.equal(app.callsOf('notes_read').length, reads + 1);
    assert.equal(app.callsOf('notes_keep_copy').length, 0, 'the file is unchanged: no copy');

    // The folder is back: the next edit saves, the mark shows, and the waiting reload reads.
    disk.failWrite = null;
    await typeAtEnd(app, '!');
    await showsSaved(app);
    assert.equal(await footerError(app), '');
    await app.waitForCalls((calls) => calls.filter((c) => c.cmd === 'notes_read').length === reads + 2);
    assert.equal(app.callsOf('notes_write').at(-1).args.html, '<p>Kept typed!</p>');
    await editorShows(app, 'Kept typed!');
  } finally {
    await app.close();
  }
});

test('a failed read shows its error and nothing is ever written to that file', async () => {
  const disk = notesDisk();
  disk.failRead['/n/big.html'] = '/n/big.html is 9 MB — too large to edit in a panel';
  const app = await openNotes(disk, { notesPath: '/n/big.html' });
  try {
    await app.page.waitForFunction(() => document.querySelector('.notes .footer .error')?.textContent.includes('9 MB'));
    assert.equal(await saveState(app), '○ Save failed');
    await typeAtEnd(app, 'not for that file');
    await delay(1600);
    await app.screenshot('notes-read-failed');
    // Closing asks first: the text typed is in no file.
    await app.send('app://flush');
    assert.deepEqual(await closeDialog(app), {
      ...notesDialog,
      reasons: [{ names: ['Notes in /n/big.html'], why: 'Saving failed: /n/big.html is 9 MB — too large to edit in a panel' }],
    });
    await app.page.click('.close-dialog button.danger');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'flush_complete'));
    assert.equal(app.callsOf('notes_write').length, 0);
    assert.equal(await editorText(app), 'not for that file');
  } finally {
    await app.close();
  }
});

test('without a file the panel shows the hint, no toolbar, and never calls the core', async () => {
  const app = await openNotes(notesDisk(), {});
  try {
    await app.page.waitForSelector('.notes .hint');
    assert.match(await app.page.textContent('.notes .hint'), /No file chosen.*Open the Configuration drawer and pick an \.html file/s);
    assert.equal(await app.page.$('.notes .toolbar'), null);
    assert.equal(await app.page.$('.notes .footer'), null);
    assert.equal(await app.page.isVisible(editor), false);
    await delay(500);
    assert.deepEqual(app.calls.filter((c) => c.cmd.startsWith('notes_')), []);
    await app.screenshot('notes-no-file');
  } finally {
    await app.close();
  }
});

test('closing 300 ms after typing saves the text before the core is told to exit', async () => {
  const disk = notesDisk({ '/n/a.html': '<p>Close</p>' });
  const app = await openNotes(disk);
  try {
    await editorShows(app, 'Close');
    let answerWrite;
    app.commands.notes_write = ({ path, html }) =>
      new Promise((resolve) => {
        answerWrite = () => {
          disk.files[path] = html;
          resolve(null);
        };
      });
    await typeAtEnd(app, ' now');
    await delay(300);
    await app.send('app://flush');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'notes_write'));
    await delay(300);
    assert.equal(app.callsOf('flush_complete').length, 0, 'the handshake waits for the save');
    answerWrite();
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'flush_complete'));
    assert.equal(disk.files['/n/a.html'], '<p>Close now</p>');
    assert.equal(app.callsOf('notes_write').length, 1);
  } finally {
    await app.close();
  }
});

test('a close while the notes cannot be saved asks first; kept open, the text is saved once there is room', async () => {
  const disk = notesDisk({ '/n/a.html': '<p>Close</p>' });
  const app = await openNotes(disk);
  try {
    await editorShows(app, 'Close');
    disk.failWrite = 'write /n/.a.html.tmp: No space left on device (os error 28)';
    await typeAtEnd(app, ' later');
    await app.send('app://flush');
    assert.deepEqual(await closeDialog(app), {
      ...notesDialog,
      reasons: [{ names: ['Notes in /n/a.html'], why: 'Saving failed: write /n/.a.html.tmp: No space left on device (os error 28)' }],
    });
    await app.page.waitForFunction(() => document.getAnimations().length === 0);
    await app.screenshot('notes-close-dialog');
    assert.equal(app.callsOf('flush_complete').length, 0, 'the flush is not confirmed');
    await app.page.click('.close-dialog button:not(.danger)');
    await app.page.waitForSelector('.close-dialog', { state: 'detached' });
    assert.equal(disk.files['/n/a.html'], '<p>Close</p>');

    disk.failWrite = null;
    await app.send('app://flush');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'flush_complete'));
    assert.equal(disk.files['/n/a.html'], '<p>Close later</p>');
    assert.equal(await app.page.locator('.close-dialog').count(), 0);
  } finally {
    await app.close();
  }
});

test('another file chosen while the text cannot be saved: the close names the file the text belongs to', async () => {
  for (const other of ['/n/b.html', '']) {
    const disk = notesDisk({ '/n/a.html': '<p>Mine</p>', '/n/b.html': '<p>B</p>' });
    const app = await openNotes(disk);
    try {
      await editorShows(app, 'Mine');
      disk.failWrite = 'write /n/.a.html.tmp: No space left on device (os error 28)';
      await typeAtEnd(app, ' too');
      await updateWidget(app, { notesPath: other });
      // Choosing it saves the text first; that save fails.
      await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'notes_write'));
      await delay(200);
      await app.send('app://flush');
      const { reasons } = await closeDialog(app);
      assert.deepEqual(reasons.map((r) => r.names), [['Notes in /n/a.html']], `with ${JSON.stringify(other)} chosen`);
      assert.equal(await editorText(app), 'Mine too', 'the text stays in the panel');
    } finally {
      await app.close();
    }
  }
});

const notice = (app) => app.page.evaluate(() => document.querySelector('.notes .conflict-text')?.textContent ?? null);

test('a change on disk is shown at once; a touch and the panel’s own save are no change', async () => {
  const disk = notesDisk({ '/n/a.html': '<p>Start</p>' });
  const app = await openNotes(disk);
  try {
    await editorShows(app, 'Start');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'notes_watch'));
    assert.deepEqual(app.callsOf('notes_watch').map((c) => c.args), [{ id: 'w1', path: '/n/a.html' }]);

    disk.files['/n/a.html'] = '<p>Changed by another wall</p>';
    await app.send('file://changed', 'w2');
    await delay(300);
    assert.equal(await editorText(app), 'Start', 'another widget’s notice');
    await app.send('file://changed', 'w1');
    await editorShows(app, 'Changed by another wall');

    // The panel's own save comes back as a notice, as does a touch: the editor keeps its text,
    // its cursor and what is typed on.
    await typeAtEnd(app, ' and mine');
    await showsSaved(app);
    const reads = app.callsOf('notes_read').length;
    await app.send('file://changed', 'w1');
    await app.waitForCalls(() => app.callsOf('notes_read').length === reads + 1);
    await app.page.keyboard.type('!');
    await showsSaved(app);
    assert.equal(disk.files['/n/a.html'], '<p>Changed by another wall and mine!</p>');
    assert.equal(await notice(app), null);
    assert.equal(app.callsOf('notes_keep_copy').length, 0);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('an unsaved edit on a file changed on disk is kept beside it, and the panel says so once', async () => {
  const disk = notesDisk({ '/n/a.html': '<p>Rundown</p>' });
  const app = await openNotes(disk);
  try {
    await editorShows(app, 'Rundown');
    await typeAtEnd(app, ' with my changes');
    disk.files['/n/a.html'] = '<p>Rundown of the other wall</p>';
    await app.send('file://changed', 'w1');
    await editorShows(app, 'Rundown of the other wall');
    assert.equal(disk.files['/n/a.html'], '<p>Rundown of the other wall</p>');
    assert.equal(disk.files[copyName('/n/a.html')], '<p>Rundown with my changes</p>');
    assert.equal(
      await notice(app),
      'a.html was changed on disk while this panel had unsaved changes. Your version was kept beside it as a (conflict 2026-12-18 10.42).html.',
    );
    assert.equal(await app.page.getAttribute('.notes .conflict-text', 'title'), copyName('/n/a.html'));
    assert.equal(await saveState(app), '');
    await app.screenshot('notes-conflict');

    // Told once: saving on, the notice stays until it is closed, and no further copy is made.
    await typeAtEnd(app, ' and more');
    await showsSaved(app);
    assert.equal(disk.files['/n/a.html'], '<p>Rundown of the other wall and more</p>');
    assert.equal(app.callsOf('notes_keep_copy').length, 1);
    await app.page.click('.notes .conflict button[aria-label="Close"]');
    assert.equal(await notice(app), null);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('closing with an unsaved edit on a file changed on disk keeps the edit before the core is told to exit', async () => {
  const disk = notesDisk({ '/n/a.html': '<p>Close</p>' });
  const app = await openNotes(disk);
  try {
    await editorShows(app, 'Close');
    await typeAtEnd(app, ' now');
    disk.files['/n/a.html'] = '<p>Theirs</p>';
    await delay(300);
    await app.send('app://flush');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'flush_complete'));
    const steps = app.calls.filter((c) => /^notes_(read|write|keep_copy)$|^flush_complete$/.test(c.cmd)).map((c) => c.cmd);
    assert.deepEqual(steps, ['notes_read', 'notes_write', 'notes_read', 'notes_keep_copy', 'flush_complete']);
    assert.equal(disk.files['/n/a.html'], '<p>Theirs</p>');
    assert.equal(disk.files[copyName('/n/a.html')], '<p>Close now</p>');
  } finally {
    await app.close();
  }
});
