// The settings store: the in-memory document, its save chain and flush writers.
export {
  setSettingsSnapshot,
  getSettings,
  patchSettings,
  settingsSaved,
  setSaveNotice,
  registerFlushWriter,
  flushAllWriters,
  unsavedSettings,
  unreadableCause,
} from './store.js';
