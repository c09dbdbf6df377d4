// Presets and the first-start demo wall.
export { isValidPresetName } from './names.js';
export {
  presetStore,
  registerLayoutHooks,
  loadPresets,
  persistPresets,
  createPreset,
  overwritePreset,
  applyPreset,
  deletePreset,
  setStartupPreset,
  newEmptyScreen,
  schedulePresetAutosave,
  seedFactoryPreset,
} from './store.svelte.js';
