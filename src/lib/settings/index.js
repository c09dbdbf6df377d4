// The settings store: the in-memory document, its save chain and flush writers, and the boot
// pieces built on them.
export {
  setSettingsSnapshot,
  getSettings,
  patchSettings,
  settingsSaved,
  setUnreadableFileNotice,
  registerFlushWriter,
  flushAllWriters,
} from './store.js';
export { contentWidgetsState, loadContentWidgets } from '../legacyContent.svelte.js';
export { bootSettings, scheduleAppearanceSave, saveAppearanceNow } from '../boot.js';
