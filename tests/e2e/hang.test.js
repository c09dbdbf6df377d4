// The real program: a page whose web process stops answering (a script that never ends, as an
// engine deadlock leaves it) is ended and loaded again by the core. The wall comes back from the
// saved settings and the user is told once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { colours, launch, screenshot, startDisplay, visibleWindows, waitFor, webProcesses } from './app.js';

const NOTICE = 'The dashboard stopped responding and was restarted from its saved settings.';

const wall = () =>
  `(() => !document.querySelector('.splash') && document.querySelectorAll('.dv-widget-body').length)()`;
const notices = `[...document.querySelectorAll('.toast')].map((t) => t.textContent.trim())`;

test('a page that stops responding is ended and loaded again with its wall and one notice', async (t) => {
  const x = await startDisplay();
  t.after(() => x.stop());
  const app = await launch({ display: x.display });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  const panels = await waitFor(() => app.eval(wall()), { what: 'the wall' });
  assert.deepEqual(await app.eval(notices), [], 'a plain start says nothing');
  const [hung] = webProcesses(app.child.pid);
  assert.ok(hung, 'the main view has a web process');

  // The answer goes back first; then the page spins for good.
  await app.eval(`window.__beforeTheHang = true, setTimeout(() => { for (;;) {} }, 200), true`);
  // The core waits 20 s after the engine reports the process unresponsive, then loads the page
  // again; the page starts as it does at launch.
  const back = await waitFor(
    async () => (await app.eval(`!window.__beforeTheHang && (${wall()})`, 2000).catch(() => false)) || false,
    { timeout: 90000, step: 500, what: 'the page loaded again with its wall' },
  );
  assert.equal(back, panels, 'the same wall');
  assert.ok(!webProcesses(app.child.pid).includes(hung), 'the stuck process has ended');
  assert.deepEqual(await waitFor(() => app.eval(`(${notices}).length && ${notices}`), { what: 'the notice' }), [NOTICE]);
  assert.equal(await app.invoke('app_version'), '35.1030');
  await waitFor(() => colours(screenshot(x.display, 'hang-restarted.png'), { y: 50, height: 700 }) > 20, {
    step: 250,
    what: 'the wall painted again',
  });
});
