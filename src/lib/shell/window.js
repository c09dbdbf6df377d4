// The window part of the page's shell interface, loaded on demand: queries of the current window.
import { invoke } from './core.js';

class CurrentWindow {
  async isFullscreen() {
    return Boolean(await invoke('plugin:window|is_fullscreen', { label: 'main' }));
  }
}

export function getCurrentWindow() {
  return new CurrentWindow();
}
