// The in-memory settings document and the one chain through which every change reaches
// save_settings, plus the flush writers that the close handshake runs.
import { saveSettings } from '../ipc/index.js';

let settingsSnapshot = {};
let saveChain = Promise.resolve();
const flushWriters = new Set();

// How the core refuses a save tells what a retry could change. While settings.json cannot be
// read the core keeps it and refuses every save: the file is the user's until it reads, so nothing
// refused that way is sent again. A document over the size or nesting limit is refused however
// often it is sent: it goes again only with its key's next change. Any other failure (a full disk,
// a folder that cannot be written) is tried again.
const unreadableFileRefusal = 'settings.json could not be read (';
// The bridge's own depth refusal comes first: a document at the core's nesting limit lies a level or
// two deeper in the save's message.
const limitRefusals = [
  'settings larger than ',
  'settings nested deeper than ',
  'command message refused: larger than ',
  'malformed command message: nested deeper than ',
];

/**
 * Why the core cannot read the file, and where in it: the text between the parentheses of an
 * unreadable refusal, "settings.json could not be read (<why, at line and column>) — not
 * overwriting it. …".
 */
export function unreadableCause(refusal) {
  const end = refusal.lastIndexOf(') — ');
  return refusal.slice(unreadableFileRefusal.length, end < 0 ? undefined : end);
}

/** 'unreadable', 'limit' or 'failed': how a save's refusal `reason` came about. */
function refusalKind(reason) {
  if (reason.startsWith(unreadableFileRefusal)) return 'unreadable';
  if (limitRefusals.some((start) => reason.startsWith(start))) return 'limit';
  return 'failed';
}

let notice = () => {};
let failureTold = false;

// The keys whose last save failed and that no save has carried since: the value last given, the
// core's reason and its kind. Those of kind 'failed' are sent again on their own, at a pace that
// slows down to a bound, until they go through; a save that goes through starts the pace afresh.
const unsaved = new Map();
let retryTimer = null;
let retryDue = 0;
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
 * Sets who is told how saves fare: notice('unreadable', refusal), notice('limit', reason) or
 * notice('failed', reason) at the first failed save, notice('saved') when a save goes through
 * after that and no change waits for a retry or for its next change; once each, until the next
 * failure.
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

const retried = () => [...unsaved].filter(([, entry]) => entry.kind === 'failed');

// Starts the retry `ms` from now, unless one is due sooner; with nothing to retry, stops it.
function retryIn(ms) {
  if (retried().length === 0) {
    clearTimeout(retryTimer);
    retryTimer = null;
    return;
  }
  if (retryTimer !== null && retryDue <= Date.now() + ms) return;
  clearTimeout(retryTimer);
  retryDue = Date.now() + ms;
  retryTimer = setTimeout(retryNow, ms);
}

function saveWent(payload) {
  for (const key of Object.keys(payload)) unsaved.delete(key);
  retryDelay = 0;
  retryIn(firstRetryMs);
  // Keys refused while the file could not be read stay out of it: nothing waits for them.
  if (!failureTold || [...unsaved.values()].some((entry) => entry.kind !== 'unreadable')) return;
  failureTold = false;
  tell('saved');
}

async function saveFailed(payload, error) {
  const reason = String(error);
  const kind = refusalKind(reason);
  const keys = Object.keys(payload);
  if (kind === 'limit' && keys.length > 1) {
    // Which of the keys is too large shows only when each goes on its own.
    for (const key of keys) await send({ [key]: payload[key] });
    return;
  }
  for (const key of keys) unsaved.set(key, { value: payload[key], reason, kind });
  if (!failureTold) {
    failureTold = true;
    tell(kind, reason);
  }
  if (kind === 'failed') retryDelay = Math.min(longestRetryMs, retryDelay ? retryDelay * 2 : firstRetryMs);
  retryIn(retryDelay || firstRetryMs);
}

function send(payload) {
  return saveSettings(payload).then(
    () => saveWent(payload),
    (error) => saveFailed(payload, error),
  );
}

// Sends what waits for a retry now, as it stands when the save leaves (a later save may have
// carried it since).
function retryNow() {
  clearTimeout(retryTimer);
  retryTimer = null;
  saveChain = saveChain.then(() => {
    const payload = Object.fromEntries(retried().map(([key, entry]) => [key, entry.value]));
    return Object.keys(payload).length > 0 ? send(payload) : undefined;
  });
}

/**
 * Applies the patch to the document at once and queues one save_settings with exactly these keys
 * behind every earlier save. A failed save is told once and, unless a retry cannot help, tried
 * again until it goes through; the chain goes on.
 */
export function patchSettings(patch) {
  const copy = { ...patch };
  Object.assign(settingsSnapshot, copy);
  saveChain = saveChain.then(() => send(copy));
}

/** Resolves once every save queued so far has finished, whether it succeeded or not. */
export function settingsSaved() {
  return saveChain;
}

/**
 * The keys whose last save failed and that no save has carried since, in the order they failed,
 * each with the core's reason and its kind (see refusalKind).
 */
export function unsavedSettings() {
  return [...unsaved].map(([key, { reason, kind }]) => ({ key, reason, kind }));
}

/**
 * Adds a writer of pending debounced state; returns the function that removes it again. A writer
 * that saves to a file of its own resolves with what it could not save there, {file, reason}, or
 * with nothing.
 */
export function registerFlushWriter(writer) {
  flushWriters.add(writer);
  return () => {
    flushWriters.delete(writer);
  };
}

/**
 * Sends what waits for a retry once more, runs every flush writer at once, waits for all of them,
 * then for the save chain, including saves that join it while it drains. Resolves with the files
 * their writers could not save; what is still not saved of the settings, unsavedSettings tells.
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
  return results.filter((r) => r.status === 'fulfilled' && r.value?.file).map((r) => r.value);
}
