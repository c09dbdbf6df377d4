// A change made through the page is on disk before the program ends: the close handshake runs
// the interface's pending debounced writes, then the process exits 0.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, pageOrigin, requestClose, startDisplay, visibleWindows, waitFor, screenshot, sleep, xdotool } from './app.js';

test('a layout dragged just before closing is saved by the flush', async (t) => {
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const app = await launch({ display: x.display });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'visible window' });
  // The wall is laid out (and whatever it saves of itself has been saved).
  await waitFor(() => app.eval(`!!document.querySelector('.dv-sash')`), { what: 'the wall' });
  await sleep(1500);
  const before = JSON.stringify(app.settings().dashboardLayout);

  // Where the first vertical sash is, in screen pixels.
  const sash = await app.eval(`(() => {
    const s = [...document.querySelectorAll('.dv-sash')].map((e) => e.getBoundingClientRect())
      .find((r) => r.height > 200 && r.width < 20);
    return s && { x: s.x + s.width / 2, y: s.y + s.height / 2 };
  })()`);
  assert.ok(sash, 'the wall has a vertical sash');
  const o = await pageOrigin(x, app);
  const sx = Math.round(o.x + sash.x);
  const sy = Math.round(o.y + sash.y);
  screenshot(x.display, 'flush-before.png');

  // The page's 600 ms timers are held from here on, so the layout save can only reach the disk
  // through the close handshake's flush, however long the drag takes on a loaded machine.
  await app.eval(`(() => {
    const run = window.setTimeout.bind(window);
    window.__heldSaves = 0;
    window.setTimeout = (fn, ms, ...rest) => (ms === 600 ? (window.__heldSaves++, 0) : run(fn, ms, ...rest));
  })()`);

  xdotool(x.display, 'mousemove', String(sx), String(sy));
  xdotool(x.display, 'mousedown', '1');
  for (let dx = 10; dx <= 120; dx += 10) {
    xdotool(x.display, 'mousemove', String(sx + dx), String(sy));
    await sleep(15);
  }
  xdotool(x.display, 'mouseup', '1');
  await waitFor(() => app.eval('window.__heldSaves > 0'), { what: 'the layout save the drag schedules' });
  screenshot(x.display, 'flush-after-drag.png');
  assert.equal(JSON.stringify(app.settings().dashboardLayout), before, 'the layout is not on disk before the close');
  requestClose(x.display);
  const r = await app.waitExit(3000);
  assert.equal(r.code, 0);
  const after = JSON.stringify(app.settings().dashboardLayout);
  assert.ok(after, 'a layout reached settings.json');
  assert.notEqual(after, before, 'the dragged layout reached settings.json');
});
