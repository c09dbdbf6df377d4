// What the wall's browser tests share: the wall page opened on a settings file, the page's
// faults, and Playwright's fake clock.
import { openApp } from '../harness.js';
import { buildWallPage } from './build.js';

/** The wall page on the settings file; `commands` are added to the file's, other options pass on. */
export async function openWall(file, { commands = {}, ...options } = {}) {
  const root = await buildWallPage();
  return openApp({ root, commands: { ...file.commands, ...commands }, wait: '.dashboard-dock', ...options });
}

/** Browser errors and console errors that point at the interface (a missing favicon does not). */
export function faults(app) {
  const consoleErrors = app.console.filter(
    (c) => c.type === 'error' && !c.text.includes('Failed to load resource'),
  );
  return [...app.errors.map(String), ...consoleErrors.map((c) => c.text)];
}

/** The page's fake clock (openApp's `clock`), installed before the page opens; time runs until `pause` stops it. */
export const fakeClock = (time = '2024-05-01T12:00:00Z') => ({ time: new Date(time) });

/** Stops the page's fake clock half a second ahead; from then on only runFor and fastForward move it. */
export async function pause(page) {
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(now + 500);
}

/** A promise with its resolve and reject at hand, for answers a test holds back. */
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
