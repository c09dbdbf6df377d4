// The real program at 1280 × 800 under openbox: nine widgets added one after another with the
// configuration drawer's add buttons to the demo wall of seven all show inside the window once
// the drawer closes. The demo wall is laid out as the demo preset lays it out, its addresses on
// loopback.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { ROOT, launch, startDisplay, screenshot, xdotool, visibleWindows, windowGeometry, click, waitFor } from './app.js';

// A news widget added from the drawer starts on the built-in public feeds, so a second clock
// stands in for it: where a panel goes does not depend on its kind.
const KINDS = ['html', 'rss', 'video', 'weather', 'clock', 'clock', 'levelmeter', 'notes', 'file'];

// The demo preset with every address it names on the loopback server at base.
function loopbackDemo(base) {
  const demo = JSON.parse(readFileSync(join(ROOT, 'public/default_preset.json'), 'utf8'));
  const items = demo.widgets.map((w) => ({
    ...w,
    ...(w.url ? { url: `${base}/demo/${w.id}` } : {}),
    ...(w.newsUrls ? { newsUrls: `${base}/demo/news.xml` } : {}),
  }));
  return { widgets: { count: items.length, items }, dashboardLayout: demo.layout };
}

test('nine widgets added at 1280 × 800 each lie inside the window', async (t) => {
  const x = await startDisplay({ wm: true, size: '1280x800x24' });
  t.after(() => x.stop());
  // Every address of the wall, the weather service's included, answers 404 here.
  const peer = createServer((req, res) => res.writeHead(404).end());
  await new Promise((r) => peer.listen(0, '127.0.0.1', r));
  t.after(() => peer.close());
  const base = `http://127.0.0.1:${peer.address().port}`;
  const app = await launch({ display: x.display, settings: loopbackDemo(base), env: { VELMORANT_OPEN_METEO_BASE: base } });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  await waitFor(() => app.eval(`document.querySelectorAll('.dv-widget-body').length === 7`), { timeout: 20000, what: 'the wall' });

  await click(x, app, '#zr-topbar .menu-trigger');
  await click(x, app, '#zr-topbar [data-entry=config]');
  await click(x, app, '.cfg-tabs [data-tab=widgets]');
  for (const [i, kind] of KINDS.entries()) {
    await click(x, app, `.cfg-add[data-kind=${kind}]`);
    await waitFor(() => app.eval(`document.querySelectorAll('.cfg-entry').length === ${8 + i}`), { what: `the ${kind} widget added` });
  }
  xdotool(x.display, 'key', 'Escape');
  await waitFor(() => app.eval(`!document.querySelector('.drawer') && document.querySelectorAll('.dv-widget-body').length === 16`), {
    what: 'the drawer closed over sixteen panels',
  });

  // Each group of tabs, once the grid stands still.
  const groups = () =>
    app.eval(`(() => {
      const box = (el) => { const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
      return JSON.stringify({ inner: { width: innerWidth, height: innerHeight },
        groups: [...document.querySelectorAll('.dv-groupview')].map((g) => ({
          tabs: [...g.querySelectorAll('.dv-tab')].map((t) => t.textContent.trim()), ...box(g) })) });
    })()`);
  let last = '';
  const placed = JSON.parse(await waitFor(async () => {
    const now = await groups();
    const still = now === last;
    last = now;
    return still && now;
  }, { step: 300, what: 'the grid still' }));
  screenshot(x.display, 'wall-add-e2e-nine.png');
  const { inner } = placed;
  // The window fits the screen, the window manager's borders included; the page fills its width.
  const win = windowGeometry(x.display);
  assert.ok(win.x >= 0 && win.y >= 0 && win.x + win.width <= 1280 && win.y + win.height <= 800, JSON.stringify(win));
  assert.equal(inner.width, win.width);
  const outside = placed.groups.filter((g) => g.width < 1 || g.height < 1 || g.x < -0.5 || g.y < -0.5 ||
    g.x + g.width > inner.width + 0.5 || g.y + g.height > inner.height + 0.5);
  assert.deepEqual(outside, [], `every panel inside the window: ${JSON.stringify(placed)}`);
  assert.equal(placed.groups.flatMap((g) => g.tabs).length, 16);
  assert.deepEqual(app.takeOutside(), []);
});
