// The real program: a page whose web process stops answering (a script that never ends, as an
// engine deadlock leaves it) is ended and loaded again by the core, as often as it hangs. The wall
// comes back from the saved settings and the user is told once each time. A page that waits on
// one of its own confirmation panels is not hung: it is left waiting as long as the user takes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { click, colours, launch, screenshot, screenshotDrawn, sleep, startDisplay, visibleWindows, waitFor, webProcesses, windowRect, xdotool } from './app.js';

const NOTICE = 'The dashboard stopped responding and was restarted from its saved settings.';

const wall = () =>
  `(() => !document.querySelector('.splash') && document.querySelectorAll('.dv-widget-body').length)()`;
const notices = `[...document.querySelectorAll('.toast')].map((t) => t.textContent.trim())`;

test('a page that stops responding is ended and loaded again, each of three times, with its wall and one notice', async (t) => {
  const x = await startDisplay();
  t.after(() => x.stop());
  const app = await launch({ display: x.display });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  const panels = await waitFor(() => app.eval(wall()), { what: 'the wall' });
  assert.deepEqual(await app.eval(notices), [], 'a plain start says nothing');

  for (const round of [1, 2, 3]) {
    const [hung] = webProcesses(app.child.pid);
    assert.ok(hung, `round ${round}: the main view has a web process`);
    // The answer goes back first; then the page spins for good.
    await app.eval(`window.__beforeTheHang = true, setTimeout(() => { for (;;) {} }, 200), true`);
    // After four unanswered probe steps of 5 s the core ends the process and loads the page
    // again; the page starts as it does at launch.
    const back = await waitFor(
      async () => (await app.eval(`!window.__beforeTheHang && (${wall()})`, 2000).catch(() => false)) || false,
      { timeout: 90000, step: 500, what: `round ${round}: the page loaded again with its wall` },
    );
    assert.equal(back, panels, `round ${round}: the same wall`);
    assert.ok(!webProcesses(app.child.pid).includes(hung), `round ${round}: the stuck process has ended`);
    assert.deepEqual(
      await waitFor(() => app.eval(`(${notices}).length && ${notices}`), { what: `round ${round}: the notice` }),
      [NOTICE],
      `round ${round}: told once`,
    );
    assert.equal(await app.invoke('app_version'), '35.1030');
    await waitFor(() => colours(screenshot(x.display, `hang-restarted-${round}.png`), { y: 50, height: 700 }) > 20, {
      step: 250,
      what: `round ${round}: the wall painted again`,
    });
  }
});

test('a page waiting on its confirmation panel is left waiting, and acts on the answer', async (t) => {
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const app = await launch({ display: x.display });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  await waitFor(() => app.eval(wall()), { what: 'the wall' });
  const [page] = webProcesses(app.child.pid);
  assert.ok(page, 'the main view has a web process');
  await app.eval(`window.__beforeTheDialog = true`);

  // "Really remove this widget?" of the feed's entry in the configuration drawer.
  await click(x, app, '#zr-topbar .menu-trigger');
  await click(x, app, '#zr-topbar [data-entry=config]');
  await click(x, app, '.cfg-tabs [data-tab=widgets]');
  await click(x, app, '.cfg-entry[data-widget=w2] .cfg-entry-head');
  await click(x, app, '.cfg-entry.open .cfg-remove');
  const panel = await waitFor(() => visibleWindows(x.display).length === 2 && visibleWindows(x.display), { what: 'the panel' });
  const [box] = panel.map((id) => windowRect(x.display, id)).sort((a, b) => a.width - b.width);
  await screenshotDrawn(x.display, 'hang-confirm-waiting.png', box);

  // Far beyond the four probe steps (20 s) after which a page that answers nothing is ended.
  const until = Date.now() + 40000;
  while (Date.now() < until) {
    assert.ok(webProcesses(app.child.pid).includes(page), 'the waiting page was taken for a hung one and ended');
    assert.equal(visibleWindows(x.display).length, 2, 'the panel stays open');
    await sleep(1000);
  }

  // OK: the widget goes, in the same page.
  const [id] = panel.filter((w) => windowRect(x.display, w).width === box.width);
  xdotool(x.display, 'windowactivate', '--sync', id);
  xdotool(x.display, 'key', 'Return');
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the panel closed' });
  await waitFor(() => app.eval(`document.querySelectorAll('.cfg-entry').length === 2`), { what: 'the widget removed' });
  assert.deepEqual(
    await app.eval(`[window.__beforeTheDialog, [...document.querySelectorAll('.cfg-entry')].map((e) => e.dataset.widget), ${notices}]`),
    [true, ['w1', 'w3'], []],
  );
  await waitFor(() => app.settings().widgets.items.every((w) => w.id !== 'w2'), { what: 'the removal saved' });
  assert.deepEqual(webProcesses(app.child.pid), [page]);

  // And the watch still ends a page that does hang afterwards.
  await app.eval(`setTimeout(() => { for (;;) {} }, 200), true`);
  await waitFor(
    async () => (await app.eval(`!window.__beforeTheDialog && (${wall()})`, 2000).catch(() => false)) || false,
    { timeout: 90000, step: 500, what: 'the hung page loaded again' },
  );
  assert.ok(!webProcesses(app.child.pid).includes(page), 'the hung process has ended');
});
