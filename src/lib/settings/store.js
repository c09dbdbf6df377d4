// The in-memory settings document and the one chain through which every change reaches
// save_settings, plus the flush writers that the close handshake runs.
import { saveSettings } from '../ipc/index.js';

let settingsSnapshot = {};
let saveChain = Promise.resolve();
const flushWriters = new Set();

// How the core refuses a save while settings.json cannot be read: it keeps the file, and refuses
// every save the same way until the file is repaired or removed.
const unreadableFileRefusal = 'settings.json could not be read (';
let notice = () => {};
let failureTold = false;

// The keys of saves that failed, each with the value last given, and not saved since. They are
// sent again on their own, at a pace that slows down to a bound, until they go through.
let pending = {};
let retryTimer = null;
let retryDelay = 0;
export const firstRetryMs = 2000;
export const longestRetryMs = 60000;

/** Replaces the in-memory document (a shallow copy of it). */
export function setSettingsSnapshot(doc) {
  settingsSnapshot = { ...(doc && typeof doc === 'object' ? doc : {}) };
}

/** A shallow copy of the document; nested values are shared and only to be read. */
export function getSettings() {
  return { ...settingsSnapshot };
}

/**
 * Sets who is told how saves fare: notice('unreadable', refusal) or notice('failed', reason) at
 * the first failed save, notice('saved') when a save goes through after that; once each, until
 * the next failure.
 */
export function setSaveNotice(fn) {
  notice = fn;
}

function tell(...what) {
  try {
    notice(...what);
  } catch (e) {
    console.warn('settings: the notice of a save failed', e);
  }
}

function saveWent(payload) {
  for (const key of Object.keys(payload)) delete pending[key];
  if (Object.keys(pending).length > 0) return;
  clearTimeout(retryTimer);
  retryTimer = null;
  retryDelay = 0;
  if (!failureTold) return;
  failureTold = false;
  tell('saved');
}

function saveFailed(payload, error) {
  Object.assign(pending, payload);
  const reason = String(error);
  if (!failureTold) {
    failureTold = true;
    if (reason.startsWith(unreadableFileRefusal)) tell('unreadable', reason);
    else tell('failed', reason);
  }
  retryDelay = Math.min(longestRetryMs, retryDelay ? retryDelay * 2 : firstRetryMs);
  clearTimeout(retryTimer);
  retryTimer = setTimeout(retryNow, retryDelay);
}

// `payload` is taken when the save leaves: a retry sends what is pending then, if anything.
function queueSave(payload, retry = false) {
  saveChain = saveChain.then(() => {
    const sent = payload();
    if (retry && Object.keys(sent).length === 0) return undefined;
    return saveSettings(sent).then(
      () => saveWent(sent),
      (error) => saveFailed(sent, error),
    );
  });
}

// Sends what failed again now; what a later save has carried since is no longer pending.
function retryNow() {
  clearTimeout(retryTimer);
  retryTimer = null;
  queueSave(() => ({ ...pending }), true);
}

/**
 * Applies the patch to the document at once and queues one save_settings with exactly these keys
 * behind every earlier save. A failed save is told once and tried again until it goes through;
 * the chain goes on.
 */
export function patchSettings(patch) {
  const copy = { ...patch };
  Object.assign(settingsSnapshot, copy);
  queueSave(() => copy);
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
 * Sends what failed to save once more, runs every flush writer at once, waits for all of them,
 * then for the save chain, including saves that join it while it drains.
 */
export async function flushAllWriters() {
  if (retryTimer !== null) retryNow();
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
