// One notes panel's bond between its editor and its file: loading the file into the editor,
// saving the editor's HTML back one second after the last edit, one save at a time and in order,
// and the state the panel shows.
//
// A text is saved only to the file it was read from: nothing is written to a path whose read
// failed, and unsaved text is never replaced by a read. When a save fails the text stays, dirty,
// and a load waits behind it; the next successful save lets that load go on.
const saveDelay = 1000;

export class NotesSession {
  /** 'empty' (no path), 'loading', 'ready' or 'error'. */
  state = $state('empty');
  errorText = $state('');
  dirty = $state(false);
  /** Time of the last successful save in this panel, or null. */
  lastSaved = $state(null);

  #read;
  #write;
  #editor = null;
  #guard = false;
  #path = ''; // the widget's path, as last loaded
  #contentPath = null; // the file the editor's text was read from
  #pendingPath = null; // where the next save goes: the file of the last edit
  #timer = null;
  #edits = 0;
  #loads = 0;
  #blockedLoad = false; // a load waits for a failed save to succeed
  #saves = Promise.resolve();

  /** read(path) → html and write(path, html) are the core's commands. */
  constructor({ read, write }) {
    this.#read = read;
    this.#write = write;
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
      const html = await this.#read(path);
      if (load !== this.#loads) return;
      this.#replace(typeof html === 'string' ? html : '');
      this.#contentPath = path;
      this.dirty = false;
      this.state = 'ready';
      this.errorText = '';
    } catch (e) {
      if (load !== this.#loads) return;
      this.#contentPath = null;
      this.state = 'error';
      this.errorText = String(e);
    } finally {
      if (load === this.#loads) this.#editable(true);
    }
  }

  /** Cancels the save timer and saves now; resolves when every save so far has answered. */
  flush() {
    clearTimeout(this.#timer);
    this.#timer = null;
    if (this.#editor && this.#pendingPath && this.dirty) this.#queueSave(this.#pendingPath, this.#editor.getHTML());
    return this.#saves;
  }

  /** The panel goes away: a pending edit is saved without waiting, answers still coming are dropped. */
  dispose() {
    this.flush();
    this.#loads += 1;
    this.#editor = null;
  }

  #queueSave(path, html) {
    const edits = this.#edits;
    this.#saves = this.#saves.then(async () => {
      try {
        await this.#write(path, html);
        if (this.#edits === edits) this.dirty = false;
        this.lastSaved = Date.now();
        if (this.state === 'error') {
          this.state = 'ready';
          this.errorText = '';
        }
        if (this.#blockedLoad && !this.dirty) {
          this.#blockedLoad = false;
          this.load(this.#path);
        }
      } catch (e) {
        this.state = 'error';
        this.errorText = String(e);
      }
    });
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
