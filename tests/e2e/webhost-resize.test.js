// The real program under openbox: a web-page widget's native view follows its panel as the panel
// grows and shrinks (the widget maximised on the wall and restored, the window in fullscreen and
// out), so that it never covers its neighbours or the bottom bar.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, pageRectOnScreen, pixel, startDisplay, screenshot, visibleWindows, xdotool } from './app.js';
import { pageServer, html, colourBox, waitFor } from './webhost.js';

const RED = '#E03020';
const SCREEN = { width: 1400, height: 1000 };

test('a web-page view grows and shrinks with its panel', async (t) => {
  const server = await pageServer(['127.0.0.1'], {
    '/page': (req, res) => html(res, `<div style="background:${RED};height:100vh"></div>`),
  });
  t.after(() => server.stop());
  // Wider than the window with its frame, so that a maximised panel lies wholly on the screen.
  const x = await startDisplay({ wm: true, size: `${SCREEN.width}x${SCREEN.height}x24` });
  t.after(() => x.stop());
  const app = await launch({
    display: x.display,
    settings: {
      dashboardSeeded: true,
      widgets: {
        count: 3,
        items: [
          { id: 'w1', kind: 'html', title: 'Studio', url: `http://127.0.0.1:${server.port}/page` },
          { id: 'w2', kind: 'clock' },
          { id: 'w3', kind: 'clock' },
        ],
      },
    },
  });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });

  const panel = () =>
    app.eval(`(() => {
      const body = [...document.querySelectorAll('.dv-widget-body')].find((b) => b.textContent.includes('Studio'));
      const r = body?.getBoundingClientRect();
      return r && r.width > 0 ? { x: r.left, y: r.top, width: r.width, height: r.height, inner: innerHeight } : null;
    })()`);

  // Once the panel is as `wanted` says, the view covers exactly the panel on the screen, and the
  // pixels just outside show the wall.
  const followsPanel = async (name, wanted = () => true) => {
    let expected;
    let placed;
    let shot;
    await waitFor(
      async () => {
        const p = await panel();
        if (!p) return false;
        expected = pageRectOnScreen(x.display, p, p.inner);
        if (!wanted(expected)) return false;
        shot = screenshot(x.display, `webhost-resize-${name}.png`);
        placed = colourBox(shot, RED);
        return JSON.stringify(placed) === JSON.stringify(expected);
      },
      { timeout: 15000, step: 300, what: name },
    ).catch(() => assert.deepEqual(placed, expected, `${name}: the view where its panel is, the panel ${name}`));
    const { x: left, y: top, width, height } = expected;
    const outside = [
      [left - 2, top + height / 2],
      [left + width + 1, top + height / 2],
      [left + width / 2, top - 2],
      [left + width / 2, top + height + 1],
    ].filter(([px, py]) => px >= 0 && py >= 0 && px < SCREEN.width && py < SCREEN.height);
    for (const [px, py] of outside) {
      assert.notEqual(pixel(shot, Math.round(px), Math.round(py)), 'srgb(224,48,32)', `${name}: (${px}, ${py})`);
    }
    return expected;
  };

  const maximise = () =>
    app.eval(`[...document.querySelectorAll('.dv-tab')].find((t) => t.textContent.includes('Studio'))
      .querySelector('.maximize').click(), true`);
  const small = await followsPanel('start');
  const same = (r) => JSON.stringify(r) === JSON.stringify(small);
  await maximise();
  await followsPanel('maximised', (r) => r.width > small.width && r.height > small.height);
  await maximise();
  await followsPanel('restored', same);

  xdotool(x.display, 'key', 'F11');
  await waitFor(() => app.invoke('plugin:window|is_fullscreen'), { what: 'fullscreen' });
  await followsPanel('fullscreen', (r) => r.height > small.height);
  xdotool(x.display, 'key', 'F11');
  await waitFor(async () => !(await app.invoke('plugin:window|is_fullscreen')), { what: 'fullscreen left' });
  await followsPanel('windowed', same);
});
