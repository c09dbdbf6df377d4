// A section save that waits for a burst of changes to end. The close handshake's flush writes a
// save that is still waiting at once.
import { registerFlushWriter } from './store.js';

/** Returns the function that runs `save` `delay` ms after its last call. */
export function debouncedSave(save, delay) {
  let timer = null;
  const run = () => {
    timer = null;
    save();
  };
  registerFlushWriter(() => {
    if (timer === null) return;
    clearTimeout(timer);
    run();
  });
  return function schedule() {
    clearTimeout(timer);
    timer = setTimeout(run, delay);
  };
}
