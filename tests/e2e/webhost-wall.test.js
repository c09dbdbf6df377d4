// The real program with its interface under Xvfb: a web-page widget of the wall shows its page in
// a native child view laid exactly over its panel, loaded with its token, and opening a drawer
// over it hides it until the drawer closes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, pageRectOnScreen, startDisplay, screenshot, xdotool, visibleWindows } from './app.js';
import { pageServer, html, colourBox, waitFor } from './webhost.js';

const RED = '#E03020';

test('a web-page widget on the wall', async (t) => {
  const server = await pageServer(['127.0.0.1'], {
    '/page': (req, res) => html(res, `<div style="background:${RED};height:100vh"></div>`),
  });
  t.after(() => server.stop());
  const x = await startDisplay();
  t.after(() => x.stop());
  const url = `http://127.0.0.1:${server.port}/page`;
  const app = await launch({
    display: x.display,
    settings: {
      dashboardSeeded: true,
      widgets: {
        count: 2,
        items: [
          // The unconfigured widget takes the left panel, the page the right one, under the drawer.
          { id: 'w2', kind: 'html', url: '' },
          { id: 'w1', kind: 'html', url, xToken: 'wall-token' },
        ],
      },
    },
  });
  t.after(() => app.stop());

  const first = await waitFor(() => server.find((r) => r.path === '/page'), { timeout: 20000, what: 'page load' });
  assert.equal(first.headers['x-custom-auth-token'], 'wall-token');

  // The panel body of w1 in CSS pixels of the page, and where the page sits on the screen.
  const panel = await waitFor(
    () =>
      app.eval(`(() => {
        const body = [...document.querySelectorAll('.dv-widget-body')]
          .find((b) => b.textContent.includes('127.0.0.1:${server.port}'));
        if (!body) return null;
        const r = body.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height, inner: innerHeight };
      })()`),
    { what: 'panel of w1' },
  );
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  const expected = pageRectOnScreen(x.display, panel, panel.inner);
  let placed;
  await waitFor(
    () => {
      placed = colourBox(screenshot(x.display, 'webhost-wall.png'), RED);
      return placed && placed.width === expected.width && placed.height === expected.height;
    },
    { timeout: 15000, step: 300, what: `child view at ${JSON.stringify(expected)}, last ${JSON.stringify(placed)}` },
  );
  assert.deepEqual(placed, expected);

  // The unconfigured widget's card opens the configuration drawer; the drawer covers the page's
  // panel, so the page is hidden.
  await app.eval(`document.querySelector('.html-widget button').click(), true`);
  await waitFor(() => colourBox(screenshot(x.display, 'webhost-wall-drawer.png'), RED) === null, {
    timeout: 10000,
    step: 300,
    what: 'page hidden under the drawer',
  });
  xdotool(x.display, 'key', 'Escape');
  await waitFor(() => colourBox(screenshot(x.display, 'webhost-wall-closed.png'), RED), {
    timeout: 10000,
    step: 300,
    what: 'page shown again after the drawer closed',
  });
});
