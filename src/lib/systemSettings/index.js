// The title, fullscreen-at-start and AI-server settings of this installation.
export {
  systemDefaults,
  systemSettings,
  ollamaProbe,
  defaultTitle,
  defaultModel,
  maxTitleLength,
  loadSystemSettings,
  setAppTitleLive,
  commitAppTitle,
  setStartFullscreen,
  applyOllamaConfig,
  retestOllama,
  applyPending,
} from './store.svelte.js';
