// The real program under openbox with a web page in front of a narrow group of five tabs at the
// window's right edge: the list of the tabs that do not fit opens over the page's own panel and
// shows its own rows there, not the native page; once it has closed the page shows again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, startDisplay, screenshot, click, pageOrigin, visibleWindows, xdotool } from './app.js';
import { pageServer, html, colourBox, colourShare, waitFor } from './webhost.js';

const RED = '#E03020';

test('the list of tabs that do not fit opens over the native page of its own panel', async (t) => {
  const server = await pageServer(['127.0.0.1'], {
    '/page': (req, res) => html(res, `<div style="background:${RED};height:100vh"></div>`),
  });
  t.after(() => server.stop());
  const x = await startDisplay({ wm: true, size: '1280x800x24' });
  t.after(() => x.stop());
  const items = [
    { id: 'w1', kind: 'html', url: `http://127.0.0.1:${server.port}/page` },
    ...['clock', 'notes', 'file', 'clock', 'clock'].map((kind, i) => ({ id: `w${i + 2}`, kind })),
  ];
  const ids = items.map((w) => w.id);
  const dashboardLayout = {
    grid: {
      root: {
        type: 'branch',
        size: 700,
        data: [
          { type: 'leaf', size: 900, data: { id: '2', views: ['w6'], activeView: 'w6' } },
          { type: 'leaf', size: 360, data: { id: '1', views: ids.slice(0, 5), activeView: 'w1' } },
        ],
      },
      width: 1260,
      height: 700,
      orientation: 'HORIZONTAL',
    },
    panels: Object.fromEntries(ids.map((id) => [id, { id, contentComponent: 'widget', tabComponent: 'widget', title: id }])),
    activeGroup: '1',
  };
  const app = await launch({ display: x.display, settings: { widgets: { count: items.length, items }, dashboardLayout } });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  await waitFor(() => colourBox(screenshot(x.display, 'webhost-popups-e2e-wall.png'), RED), { timeout: 20000, step: 300, what: 'the page' });

  await click(x, app, '.dv-tabs-overflow-dropdown-root');
  const list = await waitFor(() => app.eval(`(() => {
    const e = document.querySelector('.dv-popover-anchor > *');
    if (!e) return null;
    const r = e.getBoundingClientRect();
    const page = document.querySelector('.html-widget').getBoundingClientRect();
    const left = Math.max(r.left, page.left);
    const top = Math.max(r.top, page.top);
    return { x: left + 4, y: top + 4, width: Math.min(r.right, page.right) - left - 8, height: Math.min(r.bottom, page.bottom) - top - 8 };
  })()`), { what: 'the list open' });
  assert.ok(list.width > 20 && list.height > 20, `the list over the page's panel: ${JSON.stringify(list)}`);
  const o = await pageOrigin(x, app);
  const strip = { x: Math.round(o.x + list.x), y: Math.round(o.y + list.y), width: Math.round(list.width), height: Math.round(list.height) };
  let seen = 0;
  await waitFor(() => {
    seen = colourShare(screenshot(x.display, 'webhost-popups-e2e-list.png'), strip, RED);
    return seen === 0;
  }, { timeout: 10000, step: 300, what: 'the list over the page' }).catch((e) => {
    throw new Error(`${e.message}: ${seen} of ${JSON.stringify(strip)} is the page`);
  });

  xdotool(x.display, 'key', 'Escape');
  await waitFor(() => app.eval(`!document.querySelector('.dv-popover-anchor > *')`), { what: 'the list closed' });
  await waitFor(() => colourBox(screenshot(x.display, 'webhost-popups-e2e-closed.png'), RED), { timeout: 10000, step: 300, what: 'the page back' });
});
