// The real program under openbox with a web-page widget whose panel ends left of the About drawer
// but under the wider credits and licence drawers: About leaves the page shown, and while the
// credits or the licence are open (About sliding out under them), their panel shows their own
// ground where the page would lie, not the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { launch, startDisplay, screenshot, click, pageOrigin, visibleWindows, xdotool, waitFor } from './app.js';
import { pageServer, html, colourBox, colourShare } from './webhost.js';

const RED = '#E03020';

const hex = (rgb) => '#' + rgb.map((v) => v.toString(16).padStart(2, '0')).join('');

test('the credits and the licence cover a web page beside About with their own ground', async (t) => {
  const server = await pageServer(['127.0.0.1'], {
    '/page': (req, res) => html(res, `<div style="background:${RED};height:100vh"></div>`),
  });
  t.after(() => server.stop());
  const x = await startDisplay({ wm: true, size: '1600x900x24' });
  t.after(() => x.stop());
  // Three columns at 1600 wide: the page has the middle one.
  const items = [
    { id: 'w1', kind: 'clock' },
    { id: 'w2', kind: 'html', url: `http://127.0.0.1:${server.port}/page` },
    { id: 'w3', kind: 'clock' },
    { id: 'w4', kind: 'clock' },
    { id: 'w5', kind: 'clock' },
  ];
  const app = await launch({ display: x.display, settings: { widgets: { count: items.length, items } } });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  execFileSync('wmctrl', ['-F', '-r', 'Dashboard', '-b', 'add,maximized_vert,maximized_horz'], { env: { ...process.env, DISPLAY: x.display } });
  await waitFor(() => app.eval('innerWidth === 1600'), { what: 'the window maximised' });
  await waitFor(() => colourBox(screenshot(x.display, 'webhost-drawers-e2e-wall.png'), RED), { timeout: 20000, step: 300, what: 'the page' });
  const right = await app.eval(`document.querySelector('.html-widget').getBoundingClientRect().right`);
  assert.ok(right > 1600 - 560 + 16 && right < 1600 - 440 - 4, `the page's panel ends at ${right}`);

  await click(x, app, '#zr-topbar .menu-trigger');
  await click(x, app, '#zr-topbar [data-entry=about]');
  const about = '.drawer[aria-label="About"]';
  await waitFor(() => colourBox(screenshot(x.display, 'webhost-drawers-e2e-about.png'), RED), { step: 300, what: 'the page beside About' });

  for (const [button, label] of [['Credits', 'Credits'], ['EULA', 'EULA']]) {
    await click(x, app, `${about} footer button`, button);
    const drawer = `.drawer[aria-label="${label}"]`;
    // The drawer's ground and the strip of it over the page's panel, once nothing slides.
    const look = await waitFor(() => app.eval(`(() => {
      const d = document.querySelector('${drawer}');
      if (!d || document.getAnimations().some((a) => a.effect?.target?.closest?.('.backdrop, .drawer'))) return null;
      const c = document.createElement('canvas').getContext('2d');
      c.fillStyle = getComputedStyle(d).backgroundColor; c.fillRect(0, 0, 1, 1);
      const r = d.getBoundingClientRect();
      const page = document.querySelector('.html-widget').getBoundingClientRect();
      return { ground: [...c.getImageData(0, 0, 1, 1).data.slice(0, 3)],
        strip: { x: r.left + 4, y: page.top + 4, width: page.right - r.left - 8, height: page.height - 8 } };
    })()`), { what: `${label} open and still` });
    const o = await pageOrigin(x, app);
    const strip = { x: Math.round(o.x + look.strip.x), y: Math.round(o.y + look.strip.y),
      width: Math.round(look.strip.width), height: Math.round(look.strip.height) };
    const name = `webhost-drawers-e2e-${label.toLowerCase()}.png`;
    let seen = '';
    await waitFor(() => {
      const file = screenshot(x.display, name);
      const red = colourShare(file, strip, RED);
      const ground = colourShare(file, strip, hex(look.ground), 2);
      seen = `page ${red}, ground ${ground}`;
      return red === 0 && ground > 0.5;
    }, { timeout: 10000, step: 300, what: `the ${label} drawer's own pixels over the page` }).catch((e) => {
      throw new Error(`${e.message}: ${seen} in ${JSON.stringify(strip)}`);
    });
    xdotool(x.display, 'key', 'Escape');
    await waitFor(() => app.eval(`!document.querySelector('${drawer}') && !!document.querySelector('${about}')`), { what: 'back to About' });
  }
});
