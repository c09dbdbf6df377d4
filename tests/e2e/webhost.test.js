// The web widget host on the real GTK shell under Xvfb: child views laid over the main view at
// their rectangles, the token header on the program's own loads only and only to the configured
// host (also across redirects), reload and current address, hiding all views, the pop-up hiding
// and scrollbar scripts in a real page, child pages cut off from the program's commands, and
// child pages sharing a web process that, killed, gives every page back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startDisplay, screenshot, sleep, webProcesses } from './app.js';
import { startHost, pageServer, html, colourBox, waitFor } from './webhost.js';

const MAIN = '#204080'; // the test host's main page
const RED = '#E03020';
const GREEN = '#20A040';
const BLUE = '#2060E0';

function probePage(res, name) {
  html(
    res,
    `<div role="dialog" id="dialog">Accept all cookies?</div><div class="Site-OVERLAY" id="overlay">ad</div>
     <p id="text">The story itself</p>
     <script>
       addEventListener('load', () => {
         const own = document.createElement('style');
         own.textContent = 'p{color:#333}';
         document.head.appendChild(own);
         setTimeout(() => {
           const shown = (id) => getComputedStyle(document.getElementById(id)).display;
           const bar = document.getElementById('vl-widget-scrollbar');
           const q = new URLSearchParams({
             name: ${JSON.stringify(name)},
             dialog: shown('dialog'), overlay: shown('overlay'), text: shown('text'),
             scrollbar: bar ? (bar === document.head.lastChild ? 'last' : 'not-last') : 'none',
             scrollbars: String(document.querySelectorAll('#vl-widget-scrollbar').length),
             scheme: getComputedStyle(document.documentElement).colorScheme,
           });
           fetch('/report?' + q);
         }, 4500);
       });
     </script>`,
  );
}

const routes = {
  '/page': (req, res) => html(res, `<div style="background:${RED};height:100vh"></div><img src="/pixel.gif">`),
  '/pixel.gif': (req, res) => res.end(),
  '/away': (req, res) => {
    res.writeHead(302, { Location: `http://127.0.0.2:${req.socket.localPort}/landing` });
    res.end();
  },
  '/samehost': (req, res) => {
    res.writeHead(302, { Location: '/page?via=same' });
    res.end();
  },
  '/landing': (req, res) => html(res, `<div style="background:${GREEN};height:100vh"></div>`),
  '/popup': (req, res) => probePage(res, 'hiding'),
  '/plain': (req, res) => probePage(res, 'plain'),
  '/bridge': (req, res) =>
    html(
      res,
      `<script>
        const report = (r) => fetch('/report?' + new URLSearchParams(r));
        const r = { name: 'bridge', webkit: typeof window.webkit };
        let posted;
        try {
          posted = window.webkit.messageHandlers.velmorant.postMessage({ cmd: 'app_version', args: {} });
        } catch (e) {
          r.call = 'threw ' + e.name;
        }
        const scheme = fetch('velmorant://localhost/index.html').then((x) => x.text()).then(
          (t) => 'read ' + t.length, (e) => 'refused');
        Promise.resolve(posted).then((v) => (r.answer = String(v)), (e) => (r.answer = 'rejected ' + e))
          .then(() => scheme).then((s) => report({ ...r, scheme: s }));
      </script>`,
    ),
  '/report': (req, res) => res.end('ok'),
  '/blue': (req, res) => html(res, `<div style="background:${BLUE};height:100vh"></div>`),
};

/** Takes screenshots until `check(file)` gives a value (pages paint late on a busy machine). */
async function shotUntil(display, name, check, what) {
  let last;
  await waitFor(
    () => {
      last = check(screenshot(display, name));
      return last;
    },
    { timeout: 15000, step: 300, what },
  );
  return last;
}

const view = (id, path, port, rect, extra = {}) => ({
  id,
  url: `http://127.0.0.1:${port}${path}`,
  ...rect,
  visible: true,
  zoom: 1,
  ...extra,
});

test('child web views on the real shell', async (t) => {
  const server = await pageServer(['127.0.0.1', '127.0.0.2'], routes);
  t.after(() => server.stop());
  const x = await startDisplay();
  t.after(() => x.stop());
  const host = await startHost(x.display);
  t.after(() => host.stop());
  await host.call('show_main_window');
  await sleep(800);

  const port = server.port;
  const token = (r) => r.headers['x-custom-auth-token'];
  const report = (name) => server.find((r) => r.path === '/report' && new URLSearchParams(r.query).get('name') === name);
  const views = [view('w1', '/page', port, { x: 100, y: 120, width: 400, height: 300 }, { xToken: '  tok-123 ' })];
  const apply = (extra = {}) => host.call('widgets_apply', { views, ...extra });

  await t.test('a token page loads with the header, at its rectangle', async () => {
    await apply();
    const first = await waitFor(() => server.find((r) => r.path === '/page'), { what: '/page' });
    assert.equal(token(first), 'tok-123');
    await waitFor(() => server.find((r) => r.path === '/pixel.gif'), { what: 'sub-resource' });
    assert.equal(token(server.find((r) => r.path === '/pixel.gif')), undefined, 'sub-resources carry no header');
    assert.deepEqual(await host.call('@bounds', { label: 'widget-w1' }), { x: 100, y: 120, width: 400, height: 300 });
    const [page, child] = await shotUntil(
      x.display,
      'webhost-placed.png',
      (shot) => {
        const boxes = [colourBox(shot, MAIN), colourBox(shot, RED)];
        return boxes.every(Boolean) && boxes;
      },
      'both pages drawn',
    );
    assert.deepEqual(
      { x: child.x - page.x, y: child.y - page.y, width: child.width, height: child.height },
      { x: 100, y: 120, width: 400, height: 300 },
    );
  });

  await t.test('hiding all views, then the next apply shows them again', async () => {
    await host.call('widgets_set_all_visible', { visible: false });
    await shotUntil(x.display, 'webhost-hidden.png', (shot) => colourBox(shot, RED) === null, 'views hidden');
    await apply();
    await shotUntil(x.display, 'webhost-shown.png', (shot) => colourBox(shot, RED), 'views shown again');
  });

  await t.test('current address and reload', async () => {
    assert.equal(await host.call('widget_current_url', { id: 'w1' }), `http://127.0.0.1:${port}/page`);
    const before = server.requests.filter((r) => r.path === '/page').length;
    await host.call('widget_reload', { id: 'w1' });
    const again = await waitFor(() => server.requests.filter((r) => r.path === '/page')[before], { what: 'reload' });
    assert.equal(token(again), 'tok-123');
    await assert.rejects(host.call('widget_reload', { id: 'w7' }), (e) => e === 'widget w7 is not open');
  });

  await t.test('a redirect to another host never carries the token', async () => {
    views.push(view('w2', '/away', port, { x: 600, y: 120, width: 300, height: 200 }, { xToken: 'tok-123' }));
    views.push(view('w3', '/samehost', port, { x: 950, y: 120, width: 200, height: 200 }, { xToken: 'tok-123' }));
    await apply();
    const away = await waitFor(() => server.find((r) => r.path === '/away'), { what: '/away' });
    assert.equal(token(away), 'tok-123');
    const landing = await waitFor(() => server.find((r) => r.path === '/landing'), { what: '/landing' });
    assert.equal(landing.host, `127.0.0.2:${port}`);
    assert.equal(token(landing), undefined);
    const same = await waitFor(() => server.find((r) => r.query === '?via=same'), { what: 'same-host redirect' });
    assert.equal(token(same), 'tok-123', 'a redirect on the same host keeps it');
    await waitFor(async () => (await host.call('widget_current_url', { id: 'w2' })).includes('127.0.0.2'), {
      what: 'landing address',
    });
    // Reloading the page that moved to the other host loads it anew without the header.
    const n = server.requests.filter((r) => r.path === '/landing').length;
    await host.call('widget_reload', { id: 'w2' });
    const reloaded = await waitFor(() => server.requests.filter((r) => r.path === '/landing')[n], { what: 'reload' });
    assert.equal(token(reloaded), undefined);
    assert.ok(server.requests.every((r) => !r.host.startsWith('127.0.0.2') || !token(r)));
  });

  await t.test('pop-up hiding and scrollbar scripts in a real page', async () => {
    views.push(view('w4', '/popup', port, { x: 100, y: 450, width: 300, height: 200 }, { suppressPopups: true }));
    views.push(view('w5', '/plain', port, { x: 450, y: 450, width: 300, height: 200 }));
    await apply({ scrollbar: { thumb: '#123456', mode: 'dark' } });
    const hiding = new URLSearchParams((await waitFor(() => report('hiding'), { timeout: 15000, what: 'report' })).query);
    assert.equal(hiding.get('dialog'), 'none');
    assert.equal(hiding.get('overlay'), 'none');
    assert.equal(hiding.get('text'), 'block');
    assert.equal(hiding.get('scrollbar'), 'last');
    assert.equal(hiding.get('scrollbars'), '1');
    assert.equal(hiding.get('scheme'), 'dark');
    const plain = new URLSearchParams((await waitFor(() => report('plain'), { timeout: 15000, what: 'report' })).query);
    assert.equal(plain.get('dialog'), 'block');
    assert.equal(plain.get('overlay'), 'block');
  });

  await t.test('a child page gets no command bridge and no assets', async () => {
    views.push(view('w6', '/bridge', port, { x: 800, y: 450, width: 300, height: 200 }));
    await apply();
    const r = new URLSearchParams((await waitFor(() => report('bridge'), { what: 'bridge report' })).query);
    assert.notEqual(r.get('webkit') === 'object' && r.get('answer')?.includes('35.1030'), true, r.toString());
    assert.ok(!(r.get('answer') ?? '').includes('ok'), r.toString());
    assert.equal(r.get('scheme'), 'refused');
    // Every view at its rectangle: the green landing page of w2 whole, the red pages of w1 and w3
    // from w1's left edge to w3's right one.
    const [page, green, red] = await shotUntil(
      x.display,
      'webhost-all.png',
      (shot) => {
        const boxes = [colourBox(shot, MAIN), colourBox(shot, GREEN), colourBox(shot, RED)];
        return boxes.every(Boolean) && boxes;
      },
      'every view drawn',
    );
    const at = (box) => ({ x: box.x - page.x, y: box.y - page.y, width: box.width, height: box.height });
    assert.deepEqual(at(green), { x: 600, y: 120, width: 300, height: 200 });
    assert.deepEqual(at(red), { x: 100, y: 120, width: 1050, height: 300 });
  });

  await t.test('an empty list closes every child view', async () => {
    views.length = 0;
    await apply();
    await shotUntil(
      x.display,
      'webhost-closed.png',
      (shot) => colourBox(shot, RED) === null && colourBox(shot, GREEN) === null && colourBox(shot, MAIN),
      'views gone',
    );
    await assert.rejects(host.call('widget_current_url', { id: 'w1' }), (e) => e === 'widget w1 is not open');
  });

  await t.test('child pages share a web process; when it is killed, every page comes back', async () => {
    const before = new Set(webProcesses(host.pid));
    views.push(view('w7', '/page', port, { x: 100, y: 120, width: 300, height: 200 }, { xToken: 'tok-7' }));
    views.push(view('w8', '/landing', port, { x: 450, y: 120, width: 300, height: 200 }));
    views.push(view('w9', '/blue', port, { x: 800, y: 120, width: 300, height: 200 }));
    await apply();
    const drawn = (shot) => [RED, GREEN, BLUE].every((c) => colourBox(shot, c));
    await shotUntil(x.display, 'webhost-shared.png', drawn, 'the three pages');
    const shared = webProcesses(host.pid).filter((p) => !before.has(p));
    assert.equal(shared.length, 1, 'one web process serves the three pages');

    const killedAt = server.requests.length;
    process.kill(shared[0], 'SIGKILL');
    const again = (path) => server.requests.slice(killedAt).find((r) => r.path === path);
    await waitFor(() => ['/page', '/landing', '/blue'].every(again), { timeout: 20000, what: 'the pages loaded again' });
    assert.equal(token(again('/page')), 'tok-7', 'the token page comes back with its header');
    await shotUntil(x.display, 'webhost-renewed.png', drawn, 'the three pages again');
    assert.equal(webProcesses(host.pid).filter((p) => !before.has(p) && p !== shared[0]).length, 1,
      'they share a web process again');
    for (const id of ['w7', 'w8', 'w9']) {
      assert.match(host.stderr, new RegExp(`widget ${id}: its web process ended — reloading the page`));
    }
    assert.deepEqual(await host.call('@bounds', { label: 'widget-w9' }), { x: 800, y: 120, width: 300, height: 200 });
  });
});
