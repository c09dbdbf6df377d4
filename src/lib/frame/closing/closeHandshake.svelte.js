// The page's side of the close handshake. On app://flush every pending write is made at once;
// when settings or a notes file are still not saved then, the user is asked before the window
// closes: the core's close watchdog waits while the dialog is open, and the user closes anyway or
// keeps the window open, which calls the close off. Otherwise the flush is confirmed at once.
import { flushAllWriters, unsavedSettings } from '../../settings/index.js';
import { flushComplete, closeDialog } from '../../ipc/index.js';

/**
 * The close dialog: whether it is open, the settings not saved as unsavedSettings gave them, and
 * the files not saved, {file, reason}.
 */
export const closeState = $state({ open: false, unsaved: [], files: [] });

/**
 * Tells the core that this page, just loaded, shows no close dialog. A page loaded again after
 * its web process ended while the dialog was open has lost it; the close it held is called off,
 * so that the next close request flushes and asks again instead of ending at once.
 */
export function announceNoDialog() {
  closeDialog(false).catch(() => {});
}

/** Answers app://flush. */
export async function answerFlush() {
  const files = await flushAllWriters().catch((e) => {
    console.warn('shutdown: flush failed', e);
    return [];
  });
  const unsaved = unsavedSettings();
  if (unsaved.length === 0 && files.length === 0) {
    closeAnyway();
    return;
  }
  closeState.unsaved = unsaved;
  closeState.files = files;
  closeState.open = true;
  closeDialog(true).catch(() => {});
}

/** Lets the close go ahead: the process ends. */
export function closeAnyway() {
  closeState.open = false;
  flushComplete().catch(() => {});
}

/** Calls the close off: the window stays, and a later close request asks again. */
export function keepOpen() {
  closeState.open = false;
  closeDialog(false).catch(() => {});
}
