// Update check, download and hand-over to the installer, with their toasts. One check or
// download runs at a time; the bottom bar draws its button from `updateState`.
import { checkUpdate, runUpdate } from '../ipc/index.js';
import { toast } from '../toast/toast.svelte.js';
import { uiText } from '../i18n/uiText.js';
import { updateState } from './state.svelte.js';

export { updateState };

export const downloadingToastMs = 8000;
export const downloadFailedToastMs = 6000;
export const checkFailedToastMs = 6000;
/** The start-up waits no longer than the core's own time-out for the version file. */
export const startupCheckLimitMs = 5000;

const text = (value) => (typeof value === 'string' ? value : '');

/** Runs one check; a manual one that finds an update starts the download. Never rejects. */
export async function checkForUpdate(manual = false) {
  if (updateState.state === 'checking' || updateState.state === 'downloading') return;
  updateState.state = 'checking';
  let reply;
  try {
    reply = await checkUpdate();
  } catch (e) {
    console.warn('update check failed', e);
    updateState.state = 'error';
    return;
  }
  updateState.current = text(reply?.current);
  updateState.latest = text(reply?.latest);
  updateState.url = text(reply?.url);
  updateState.sha256 = text(reply?.sha256);
  updateState.state = reply?.available === true ? 'available' : 'current';
  if (!manual) return;
  if (updateState.state === 'available') await installUpdate();
  // No version file is set up (no deployment file): no check can ever succeed.
  else if (reply?.service === false) toast(uiText('update.noService'), 'info', checkFailedToastMs);
  // No version was read (server unreachable, an empty file): nothing is known to be current.
  else if (!updateState.latest) toast(uiText('update.checkFailed'), 'error', checkFailedToastMs);
  else toast(uiText('update.upToDate'), 'success');
}

/** Downloads the update held in `updateState` and hands it to the installer. Never rejects. */
export async function installUpdate() {
  if (updateState.state !== 'available' || !updateState.url) return;
  updateState.state = 'downloading';
  toast(uiText('update.downloadingToast'), 'info', downloadingToastMs);
  try {
    await runUpdate(updateState.url, updateState.sha256);
    // The core is ending the process.
  } catch (e) {
    console.warn('update download failed', e);
    updateState.state = 'available';
    toast(uiText('update.downloadFailedToast'), 'error', downloadFailedToastMs);
  }
}

/** The automatic check at start, awaited behind the splash. */
export function startupUpdateCheck() {
  return checkForUpdate(false);
}
