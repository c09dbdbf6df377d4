import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';
import { NotesSession } from './session.svelte.js';
import { textDigest } from './textDigest.js';

const path = '/n/a.html';
const copyOf = (p, n = 1) => p.replace(/\.html$/, ` (conflict${n > 1 ? ' ' + n : ''}).html`);

/**
 * The core behind a panel: files by path (a missing one reads as empty); a save replaces only the
 * text its caller names by digest, or a missing file; a conflict copy never replaces a file. A
 * test may hold reads or writes (`holdReads`, `holdWrites`: a promise each waits for) or make them fail.
 */
function core(files = {}) {
  const c = { files: { ...files }, calls: [], failRead: null, failWrite: null, failCopy: null, holdReads: null, holdWrites: null };
  c.read = async (p) => {
    c.calls.push(`read ${p}`);
    await c.holdReads;
    if (c.failRead) throw c.failRead;
    return c.files[p] ?? '';
  };
  c.write = async (p, html, readSha256) => {
    c.calls.push(`write ${p}`);
    await c.holdWrites;
    if (c.failWrite) throw c.failWrite;
    if (p in c.files && (await textDigest(c.files[p])) !== readSha256)
      throw `cannot save ${p}: it was changed on disk since it was read`;
    c.files[p] = html;
    return null;
  };
  c.keepCopy = async (p, html) => {
    c.calls.push(`keepCopy ${p}`);
    if (c.failCopy) throw c.failCopy;
    let n = 1;
    while (copyOf(p, n) in c.files) n += 1;
    c.files[copyOf(p, n)] = html;
    return copyOf(p, n);
  };
  return c;
}

/** A panel on a stand-in for the editor: one paragraph, typed into at its end. */
async function panel(c, p = path) {
  const session = new NotesSession(c);
  const editor = { html: '', editable: true, replaced: 0 };
  editor.getHTML = () => editor.html;
  editor.setEditable = (on) => (editor.editable = on);
  editor.chain = () => {
    const chain = {
      setContent: (html) => ((editor.html = html), (editor.replaced += 1), chain),
      setTextSelection: () => chain,
      run: () => true,
    };
    return chain;
  };
  session.attach(editor);
  const type = (text) => {
    if (!editor.editable) return;
    editor.html = editor.html ? editor.html.replace(/<\/p>$/, `${text}</p>`) : `<p>${text}</p>`;
    session.edited();
  };
  await session.load(p);
  return { session, editor, type };
}

/** A promise and the function that lets it go. */
function held() {
  let release;
  const promise = new Promise((r) => (release = r));
  return { promise, release };
}

// The save timer only runs where a test says so; a save is the session's flush, as the timer's.
beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
afterEach(() => vi.useRealTimers());

describe('a change on disk', () => {
  const theirs = '<p>theirs</p>';
  const rewrite = (f) => (f[path] = theirs);
  const touch = () => {};
  const remove = (f) => delete f[path];
  it.each([
    // what, typed before the change, the change, whether the watch told, then: the file, the editor, the copy
    ['rewritten, nothing unsaved: shown at once', '', rewrite, true, theirs, theirs, undefined],
    ['touched, nothing unsaved: nothing to do', '', touch, true, '<p>old</p>', '<p>old</p>', undefined],
    ['removed, nothing unsaved: an empty document', '', remove, true, undefined, '', undefined],
    ['rewritten under an unsaved edit: the edit kept beside it', ' mine', rewrite, true, theirs, theirs, '<p>old mine</p>'],
    ['rewritten, not told, then the close flush', ' mine', rewrite, false, theirs, theirs, '<p>old mine</p>'],
    ['touched under an unsaved edit: the edit saved', ' mine', touch, true, '<p>old mine</p>', '<p>old mine</p>', undefined],
    ['removed under an unsaved edit: saved again', ' mine', remove, true, '<p>old mine</p>', '<p>old mine</p>', undefined],
  ])('%s', async (what, typed, change, told, file, shown, copy) => {
    const c = core({ [path]: '<p>old</p>' });
    const { session, editor, type } = await panel(c);
    if (typed) type(typed);
    change(c.files);
    if (told) session.changed();
    await session.flush();
    expect(c.files[path]).toBe(file);
    expect(editor.html).toBe(shown);
    expect(c.files[copyOf(path)]).toBe(copy);
    expect(session.conflict).toEqual(copy ? { file: path, copy: copyOf(path) } : null);
    expect([session.dirty, session.state, session.errorText]).toEqual([false, 'ready', '']);
    expect(c.calls.filter((call) => call.startsWith('write')).length).toBe(typed ? 1 : 0);
    expect(editor.editable).toBe(true);
  });

  it('the panel’s own save is no change: no second read into the editor, no conflict', async () => {
    const c = core({ [path]: '<p>old</p>' });
    const { session, editor, type } = await panel(c);
    type(' mine');
    await session.flush();
    session.changed(); // the watch tells of the save
    session.changed(); // and again at the end of its window
    await session.flush();
    type('!');
    await session.flush();
    expect(c.files[path]).toBe('<p>old mine!</p>');
    expect(editor.replaced).toBe(1);
    expect(session.conflict).toBe(null);
    expect(c.calls).toEqual([`read ${path}`, `write ${path}`, `read ${path}`, `read ${path}`, `write ${path}`]);
  });

  it('an edit typed while the change is read is not replaced; its save keeps it aside', async () => {
    const c = core({ [path]: '<p>old</p>' });
    const { session, editor, type } = await panel(c);
    c.files[path] = '<p>theirs</p>';
    const reading = held();
    c.holdReads = reading.promise;
    session.changed();
    await vi.waitFor(() => expect(c.calls.at(-1)).toBe(`read ${path}`));
    type(' mine');
    reading.release();
    c.holdReads = null;
    await vi.advanceTimersByTimeAsync(1000);
    await vi.waitFor(() => expect(session.conflict).not.toBe(null));
    expect(c.files[copyOf(path)]).toBe('<p>old mine</p>');
    expect(c.files[path]).toBe('<p>theirs</p>');
    expect(editor.html).toBe('<p>theirs</p>');
  });

  it('what is typed while a refused save is out goes into the copy, and no later save writes it over the file', async () => {
    const c = core({ [path]: '<p>old</p>' });
    const { session, editor, type } = await panel(c);
    type(' one');
    c.files[path] = '<p>theirs</p>';
    const writing = held();
    c.holdWrites = writing.promise;
    session.flush();
    await vi.waitFor(() => expect(c.calls.at(-1)).toBe(`write ${path}`));
    type(' two');
    const closing = session.flush(); // the close handshake, with the second edit still unsaved
    writing.release();
    await closing;
    expect(c.files[copyOf(path)]).toBe('<p>old one two</p>');
    expect(c.files[path]).toBe('<p>theirs</p>');
    expect(editor.html).toBe('<p>theirs</p>');
    expect(c.calls.filter((call) => call.startsWith('write')).length).toBe(1);
    await vi.advanceTimersByTimeAsync(2000);
    expect(c.calls.filter((call) => call.startsWith('write')).length).toBe(1);
  });

  it('each conflict gets a copy of its own and is told anew', async () => {
    const c = core({ [path]: '<p>old</p>' });
    const { session, type } = await panel(c);
    for (const [mine, theirs, n] of [[' a', '<p>x</p>', 1], [' b', '<p>y</p>', 2]]) {
      type(mine);
      c.files[path] = theirs;
      await session.flush();
      expect(session.conflict).toEqual({ file: path, copy: copyOf(path, n) });
    }
    expect(c.files[copyOf(path, 1)]).toBe('<p>old a</p>');
    expect(c.files[copyOf(path, 2)]).toBe('<p>x b</p>');
    session.dismissConflict();
    expect(session.conflict).toBe(null);
  });
});

describe('failures', () => {
  it('a save failing on an unchanged file keeps the text and makes no copy', async () => {
    const c = core({ [path]: '<p>old</p>' });
    const { session, editor, type } = await panel(c);
    c.failWrite = '/n does not exist';
    type(' mine');
    await session.flush();
    expect([session.state, session.errorText, session.dirty]).toEqual(['error', '/n does not exist', true]);
    expect(c.calls.some((call) => call.startsWith('keepCopy'))).toBe(false);
    expect(editor.html).toBe('<p>old mine</p>');
    expect(session.conflict).toBe(null);
  });

  it('a copy that cannot be made keeps the text unsaved until the next edit can', async () => {
    const c = core({ [path]: '<p>old</p>' });
    const { session, editor, type } = await panel(c);
    c.failCopy = 'cannot keep a copy of /n/a.html: create …: No space left on device';
    type(' mine');
    c.files[path] = '<p>theirs</p>';
    await session.flush();
    expect([session.state, session.errorText, session.dirty]).toEqual(['error', c.failCopy, true]);
    expect(editor.html).toBe('<p>old mine</p>');
    expect(editor.editable).toBe(true);
    c.failCopy = null;
    type('!');
    await session.flush();
    expect(c.files[copyOf(path)]).toBe('<p>old mine!</p>');
    expect([session.state, session.dirty, editor.html]).toEqual(['ready', false, '<p>theirs</p>']);
  });

  it('a file that can no longer be read under an unsaved edit: the edit kept beside it, nothing more saved', async () => {
    const c = core({ [path]: '<p>old</p>' });
    const { session, editor, type } = await panel(c);
    type(' mine');
    c.files[path] = 'x'.repeat(100);
    c.failRead = `${path} is 9 MB — too large to edit in a panel`;
    session.changed();
    await session.flush();
    expect(c.files[copyOf(path)]).toBe('<p>old mine</p>');
    expect([session.state, session.errorText]).toEqual(['error', c.failRead]);
    type(' more');
    await vi.advanceTimersByTimeAsync(2000);
    await session.flush();
    expect(c.calls.filter((call) => call.startsWith('write')).length).toBe(1);
    expect(editor.html).toBe('<p>old mine more</p>');
  });

  it('a file that could not be read is read again when it changes', async () => {
    const c = core({ [path]: '<p>huge</p>' });
    c.failRead = `${path} is 9 MB — too large to edit in a panel`;
    const { session, editor } = await panel(c);
    expect([session.state, session.errorText]).toEqual(['error', c.failRead]);
    c.failRead = null;
    c.files[path] = '<p>small again</p>';
    session.changed();
    await vi.waitFor(() => expect(session.state).toBe('ready'));
    expect(editor.html).toBe('<p>small again</p>');
  });
});

describe('files of their own', () => {
  it('two panels on one file: the one told shows the other’s save; of two edits the later is kept aside', async () => {
    const c = core({ [path]: '<p>old</p>' });
    const a = await panel(c);
    const b = await panel(c);
    a.type(' a');
    await a.session.flush();
    b.session.changed();
    await b.session.flush();
    expect(b.editor.html).toBe('<p>old a</p>');
    a.type('1');
    b.type('2');
    await a.session.flush();
    await b.session.flush();
    expect(c.files[path]).toBe('<p>old a1</p>');
    expect(c.files[copyOf(path)]).toBe('<p>old a2</p>');
    expect(b.editor.html).toBe('<p>old a1</p>');
    expect(a.session.conflict).toBe(null);
  });

  it('a new file is created by the first save, unless another program made it first', async () => {
    const c = core();
    const first = await panel(c, '/n/new.html');
    first.type('mine');
    await first.session.flush();
    expect(c.files['/n/new.html']).toBe('<p>mine</p>');

    const second = await panel(c, '/n/other.html');
    second.type('mine');
    c.files['/n/other.html'] = '<p>theirs</p>';
    await second.session.flush();
    expect(c.files['/n/other.html']).toBe('<p>theirs</p>');
    expect(c.files[copyOf('/n/other.html')]).toBe('<p>mine</p>');
  });
});
