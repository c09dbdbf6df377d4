export { themes, themeSwatches, themeLabel, themeStorageKey, modeStorageKey } from './themes.js';
export {
  themeState,
  initTheme,
  setTheme,
  toggleMode,
  setMode,
  applyTheme,
  persistTheme,
  linkThemeSheets,
  onThemeApplied,
} from './state.svelte.js';
