// Whether the main window is in fullscreen, as far as the interface knows, and the toggle.
// toggle_fullscreen is the one command called here rather than through a wrapper: its answer
// is the new state, which only this module keeps.
import { invoke } from './core.js';

export const fullscreenState = $state({ value: false });

/** Flips fullscreen through the core; outside the application, the page's own fullscreen. */
export async function toggleFullscreen() {
  try {
    fullscreenState.value = Boolean(await invoke('toggle_fullscreen', {}));
  } catch {
    if (document.fullscreenElement) {
      try {
        await document.exitFullscreen();
      } catch {
        // leaving fails only when the page already left
      }
      fullscreenState.value = false;
    } else {
      try {
        await document.documentElement.requestFullscreen();
      } catch {
        // refused without a user gesture; the state still follows the request
      }
      fullscreenState.value = true;
    }
  }
}

/** Re-reads the window's fullscreen state. */
export async function refreshFullscreen() {
  try {
    const { getCurrentWindow } = await import('./window.js');
    fullscreenState.value = Boolean(await getCurrentWindow().isFullscreen());
  } catch {
    fullscreenState.value = Boolean(document.fullscreenElement);
  }
}
