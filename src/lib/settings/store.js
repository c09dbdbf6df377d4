// The in-memory settings document and the one chain through which every change reaches
// save_settings, plus the flush writers that the close handshake runs.
import { saveSettings } from '../ipc/index.js';

let settingsSnapshot = {};
let saveChain = Promise.resolve();
const flushWriters = new Set();

// How the core refuses a save while settings.json cannot be read: it keeps the file, and refuses
// every save the same way until the file is repaired or removed.
const unreadableFileRefusal = 'settings.json could not be read (';
let onUnreadableFile = () => {};
let unreadableFileTold = false;

/** Replaces the in-memory document (a shallow copy of it). */
export function setSettingsSnapshot(doc) {
  settingsSnapshot = { ...(doc && typeof doc === 'object' ? doc : {}) };
}

/** A shallow copy of the document; nested values are shared and only to be read. */
export function getSettings() {
  return { ...settingsSnapshot };
}

/**
 * Sets who is told when saves are refused because settings.json cannot be read: once, at the
 * first refusal, and again only after a save has gone through in between.
 */
export function setUnreadableFileNotice(notice) {
  onUnreadableFile = notice;
}

function saveFailed(error) {
  if (unreadableFileTold || !String(error).startsWith(unreadableFileRefusal)) return;
  unreadableFileTold = true;
  try {
    onUnreadableFile();
  } catch (e) {
    console.warn('settings: the notice of an unreadable settings file failed', e);
  }
}

/**
 * Applies the patch to the document at once and queues one save_settings with exactly these
 * keys behind every earlier save. A failed save is dropped (a refusal to overwrite an unreadable
 * file is told once); the chain goes on.
 */
export function patchSettings(patch) {
  const copy = { ...patch };
  Object.assign(settingsSnapshot, copy);
  saveChain = saveChain.then(() => saveSettings(copy)).then(() => {
    unreadableFileTold = false;
  }, saveFailed);
}

/** Resolves once every save queued so far has finished, whether it succeeded or not. */
export function settingsSaved() {
  return saveChain;
}

/** Adds a writer of pending debounced state; returns the function that removes it again. */
export function registerFlushWriter(writer) {
  flushWriters.add(writer);
  return () => {
    flushWriters.delete(writer);
  };
}

/**
 * Runs every flush writer at once, waits for all of them, then for the save chain, including
 * saves that join it while it drains.
 */
export async function flushAllWriters() {
  const writers = [...flushWriters];
  const results = await Promise.allSettled(writers.map(async (write) => write()));
  const failures = results.filter((r) => r.status === 'rejected').map((r) => r.reason);
  if (failures.length > 0) {
    console.warn(
      'shutdown: ' + failures.length + ' of ' + writers.length + ' writer(s) failed to flush',
      failures,
    );
  }
  let drained;
  do {
    drained = saveChain;
    await drained;
  } while (drained !== saveChain);
}
