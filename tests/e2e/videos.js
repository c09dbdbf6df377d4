// Waiting for the videos of a wall to play on, as the end-to-end tests see them.
import { waitFor } from './app.js';

/**
 * Waits until each of `ids` plays and its time moves on by a second. `read` resolves with
 * { [id]: { status, time } }. A short clip's own loop counts the time played after its start, and
 * a stall recovery on the way (the picture standing still for five seconds, then set up again) is
 * given its time.
 */
export async function videosPlayOn(read, ids, { timeout = 30000, step = 250, what = 'videos playing on' } = {}) {
  let last = null;
  const moved = Object.fromEntries(ids.map((id) => [id, 0]));
  await waitFor(async () => {
    const now = await read();
    if (last) {
      for (const id of ids) {
        if (now[id]?.status !== 'playing' || last[id]?.status !== 'playing') continue;
        const played = now[id].time - last[id].time;
        moved[id] += played >= 0 ? played : now[id].time;
      }
    }
    last = now;
    return ids.every((id) => moved[id] >= 1);
  }, { timeout, step, what: `${what}: ${JSON.stringify(moved)}` });
}
