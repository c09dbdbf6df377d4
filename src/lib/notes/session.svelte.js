// One notes panel's bond between its editor and its file: loading the file into the editor,
// saving the editor's HTML back one second after the last edit, one save at a time and in order,
// following changes that other programs make to the file, and the state the panel shows.
//
// A text is saved only to the file it was read from: nothing is written to a path whose read
// failed, and unsaved text is never replaced by a read. When a save fails the text stays, dirty,
// and a load waits behind it; the next successful save lets that load go on.
//
// A save replaces only the text the panel last read or saved (the core checks its digest). When
// the file holds another text, the panel's text is kept beside it as a conflict copy, the panel
// shows the file as it is now and says so once. A change on disk while nothing is unsaved is
// shown at once.
import { textDigest } from './textDigest.js';

const saveDelay = 1000;

export class NotesSession {
  /** 'empty' (no path), 'loading', 'ready' or 'error'. */
  state = $state('empty');
  errorText = $state('');
  dirty = $state(false);
  /** Time of the last successful save in this panel, or null. */
  lastSaved = $state(null);
  /** The last conflict, {file, copy} (paths), until it is dismissed; or null. */
  conflict = $state(null);

  #read;
  #write;
  #keepCopy;
  #editor = null;
  #guard = false;
  #path = ''; // the widget's path, as last loaded
  #contentPath = null; // the file the editor's text was read from
  #known = null; // the digest of the text that file holds as this panel last read or saved it
  #pendingPath = null; // where the next save goes: the file of the last edit
  #timer = null;
  #edits = 0;
  #loads = 0;
  #replacements = 0; // counts the editor's texts put aside for the file's: saves queued before are void
  #blockedLoad = false; // a load waits for a failed save to succeed
  #saves = Promise.resolve();

  /**
   * The core's commands: read(path) → html, write(path, html, readSha256) and
   * keepCopy(path, html) → the copy's path.
   */
  constructor({ read, write, keepCopy }) {
    this.#read = read;
    this.#write = write;
    this.#keepCopy = keepCopy;
  }

  attach(editor) {
    this.#editor = editor;
  }

  /** The editor's change callback. */
  edited() {
    if (this.#guard || !this.#path) return;
    this.dirty = true;
    this.#edits += 1;
    this.#pendingPath = this.#contentPath;
    clearTimeout(this.#timer);
    this.#timer = this.#pendingPath ? setTimeout(() => this.flush(), saveDelay) : null;
  }

  /** Loads the path (when it changes, and on every reload). */
  async load(path) {
    const load = ++this.#loads;
    this.#path = path;
    if (this.dirty && this.#pendingPath) {
      await this.flush();
      if (load !== this.#loads) return;
      if (this.dirty) {
        this.#blockedLoad = true;
        return;
      }
    }
    this.#blockedLoad = false;
    this.#pendingPath = null;
    this.dirty = false;
    if (!path) {
      this.#contentPath = null;
      this.state = 'empty';
      this.errorText = '';
      this.#replace('');
      return;
    }
    this.state = 'loading';
    this.#editable(false);
    try {
      const { text, known } = await this.#readText(path);
      if (load !== this.#loads) return;
      this.#show(path, text, known);
      this.dirty = false;
    } catch (e) {
      if (load !== this.#loads) return;
      this.#readFailed(e);
    } finally {
      if (load === this.#loads) this.#editable(true);
    }
  }

  /**
   * The file changed on disk (the watch's notice). With nothing unsaved the panel shows it; an
   * unsaved edit is left to its save, which keeps it aside if the file holds another text now.
   */
  changed() {
    this.#saves = this.#saves.then(() => this.#follow());
  }

  /** Cancels the save timer and saves now; resolves when every save so far has answered. */
  flush() {
    clearTimeout(this.#timer);
    this.#timer = null;
    if (this.#editor && this.#pendingPath && this.dirty) this.#queueSave(this.#pendingPath, this.#editor.getHTML());
    return this.#saves;
  }

  /**
   * The text that is not in its file, as the last save left it: {file, reason}; or null. The file
   * is the one the text belongs to, whatever path the panel was given since.
   */
  unsaved() {
    const file = this.#pendingPath ?? this.#path;
    return this.dirty && file ? { file, reason: this.errorText } : null;
  }

  dismissConflict() {
    this.conflict = null;
  }

  /** The panel goes away: a pending edit is saved without waiting, answers still coming are dropped. */
  dispose() {
    this.flush();
    this.#loads += 1;
    this.#editor = null;
  }

  #queueSave(path, html) {
    const edits = this.#edits;
    const replacements = this.#replacements;
    this.#saves = this.#saves.then(async () => {
      if (replacements !== this.#replacements) return;
      const known = this.#known;
      try {
        await this.#write(path, html, known);
      } catch (e) {
        if (!(await this.#keepAside(path, html, known))) this.#failed(e);
        this.#resumeLoad();
        return;
      }
      this.#known = await textDigest(html);
      if (this.#edits === edits) this.dirty = false;
      this.lastSaved = Date.now();
      if (this.state === 'error') {
        this.state = 'ready';
        this.errorText = '';
      }
      this.#resumeLoad();
    });
  }

  /**
   * After a refused save: when the file no longer holds the text this panel knows, keeps the
   * panel's text (with what was typed since the save took it) beside the file and shows the file
   * as it is now. Answers false when the file is unchanged: the save failed for a reason of its own.
   */
  async #keepAside(path, html, known) {
    let now = null;
    let readError = null;
    try {
      now = await this.#readText(path);
      if (now.known === known) return false;
    } catch (e) {
      readError = e;
    }
    const editor = this.#editor;
    this.#editable(false);
    const mine = editor ? editor.getHTML() : html;
    try {
      const copy = await this.#keepCopy(path, mine);
      this.#replacements += 1;
      clearTimeout(this.#timer);
      this.#timer = null;
      this.#pendingPath = null;
      this.dirty = false;
      this.conflict = { file: path, copy };
      if (readError !== null) this.#readFailed(readError);
      else this.#show(path, now.text, now.known);
    } catch (e) {
      this.#failed(e);
    } finally {
      if (editor === this.#editor) this.#editable(true);
    }
    return true;
  }

  /**
   * Shows the file's new text when nothing is unsaved and the text is not the one known; a file
   * whose read failed is read again.
   */
  async #follow() {
    const path = this.#contentPath;
    const load = this.#loads;
    if (this.dirty) return;
    if (!path) {
      if (this.#path && this.state === 'error') this.load(this.#path);
      return;
    }
    try {
      const { text, known } = await this.#readText(path);
      if (load !== this.#loads || path !== this.#contentPath || this.dirty || known === this.#known) return;
      this.#show(path, text, known);
    } catch (e) {
      if (load !== this.#loads || path !== this.#contentPath || this.dirty) return;
      this.#readFailed(e);
    }
  }

  /** The text the file holds ('' for an answer that is none) and its digest. */
  async #readText(path) {
    const html = await this.#read(path);
    const text = typeof html === 'string' ? html : '';
    return { text, known: await textDigest(text) };
  }

  /** The editor shows the text the file holds. */
  #show(path, text, known) {
    this.#replace(text);
    this.#contentPath = path;
    this.#known = known;
    this.state = 'ready';
    this.errorText = '';
  }

  /** A read failed: nothing is saved to that file until a read of it succeeds. */
  #readFailed(e) {
    this.#contentPath = null;
    this.#known = null;
    this.state = 'error';
    this.errorText = String(e);
  }

  #failed(e) {
    this.state = 'error';
    this.errorText = String(e);
  }

  /** A load that waited for the unsaved text goes on once the text is saved or kept aside. */
  #resumeLoad() {
    if (this.#blockedLoad && !this.dirty) {
      this.#blockedLoad = false;
      this.load(this.#path);
    }
  }

  /** Shows a text read from the file, from its start: the cursor at the beginning. */
  #replace(html) {
    if (!this.#editor) return;
    this.#guard = true;
    try {
      this.#editor.chain().setContent(html, { emitUpdate: false }).setTextSelection(0).run();
    } finally {
      this.#guard = false;
    }
  }

  #editable(on) {
    this.#editor?.setEditable(on, false);
  }
}
