// The real program: the web processes of web-page widgets have a memory ceiling. With the ceiling
// lowered, a page whose process passes it is renewed and shown again in its panel, whole and in
// place, while the rest of the wall goes on untouched; a page whose process ends again before it
// has loaded is tried again after a pause, its panel showing it loading meanwhile, and one whose
// process ends before the page came is asked for again. What the pages store stays where it was,
// beside the interface's own data.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  launch, pageRectOnScreen, requestClose, screenshot, startDisplay, visibleWindows, webProcesses,
} from './app.js';
import { pageServer, html, colourBox, waitFor } from './webhost.js';

const RED = '#E03020';
// The engine ends a process at 0.9 of the ceiling; a child process starts near 10 MiB.
const CEILING_MIB = '60';

// A red page that keeps 120 MiB once loaded, or, `unfinished`, while a picture of it never
// arrives, so that the page never finishes loading.
const heavyPage = (res, unfinished) =>
  html(
    res,
    `<div style="background:${RED};height:100vh"></div>
     ${unfinished ? '<img src="/never.png">' : ''}
     <script>window.kept = new Float64Array(15e6).fill(1.5);</script>`,
  );

/**
 * A page server of `routes`, a display and the program on a wall of the widgets that `items`
 * gives for the server's address; `start` starts the program again in a HOME. All end with the test.
 */
async function pageWall(t, routes, items, { env = {}, wm = false } = {}) {
  const server = await pageServer(['127.0.0.1'], routes);
  t.after(() => server.stop());
  const x = await startDisplay({ wm });
  t.after(() => x.stop());
  const widgets = items(`http://127.0.0.1:${server.port}`);
  const settings = { dashboardSeeded: true, widgets: { count: widgets.length, items: widgets } };
  const start = async (home) => {
    const app = await launch({ display: x.display, home, settings, env });
    t.after(() => app.stop());
    return app;
  };
  return { server, x, app: await start(), start };
}

async function shotUntil(display, name, check, what, timeout = 15000) {
  let last;
  await waitFor(() => (last = check(screenshot(display, name))), { timeout, step: 300, what });
  return last;
}

test('a page past its memory ceiling is renewed and shown again in place; one that ends before it loads is tried again', async (t) => {
  let served = 0;
  const routes = {
    // First the heavy page, then the heavy page that never finishes loading, then a light one.
    '/page': (req, res) => {
      served++;
      if (served <= 2) heavyPage(res, served === 2);
      else html(res, `<div style="background:${RED};height:100vh"></div>`);
    },
    '/never.png': () => {},
  };
  const { x, app } = await pageWall(t, routes, (base) => [
    { id: 'w1', kind: 'clock', title: 'Clock' },
    { id: 'w2', kind: 'html', title: 'Live', url: `${base}/page` },
  ], { env: { VELMORANT_PAGE_MEMORY_CEILING_MIB: CEILING_MIB } });
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });

  const panel = await waitFor(
    () =>
      app.eval(`(() => {
        const card = document.querySelector('.html-widget');
        if (!card) return null;
        const r = card.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height, inner: innerHeight };
      })()`),
    { what: 'the panel of the page' },
  );
  const expected = pageRectOnScreen(x.display, panel, panel.inner);
  const inPlace = (shot) => {
    const box = colourBox(shot, RED);
    return box && box.x === expected.x && box.y === expected.y && box.width === expected.width &&
      box.height === expected.height && box;
  };
  await shotUntil(x.display, 'page-memory-first.png', inPlace, `the page at ${JSON.stringify(expected)}`, 20000);
  const wall = await app.eval(`performance.timeOrigin`);
  const clock = () => app.eval(`document.querySelector('.dv-widget-body')?.textContent.match(/\\d{1,2}:\\d{2}/)?.[0] ?? null`);
  assert.ok(await clock(), 'the clock shows the time');
  const before = webProcesses(app.child.pid);
  assert.equal(before.length, 2, 'the interface and the page each have a web process');

  // The heavy page passes the ceiling: its process is ended and the page loaded again.
  const loading = (n) => app.events.filter((e) => e.name === 'widget://loading' && e.payload.id === 'w2' &&
    e.payload.loading).length >= n;
  await waitFor(() => served >= 2, { timeout: 60000, step: 250, what: 'the page loaded again past its ceiling' });
  assert.ok(loading(1), 'the interface was told that the page is loading again');
  const [kept] = before.filter((p) => webProcesses(app.child.pid).includes(p));
  assert.equal(webProcesses(app.child.pid).filter((p) => before.includes(p)).length, 1, 'only the page process ended');

  // It passes the ceiling again before it has loaded: the panel shows it loading until it is
  // tried again, after a pause.
  await waitFor(() => loading(2), { timeout: 60000, step: 100, what: 'the unfinished page ended again' });
  const endedAt = Date.now();
  assert.equal(served, 2, 'not loaded again at once');
  await shotUntil(x.display, 'page-memory-loading.png', (shot) => colourBox(shot, RED) === null, 'the view hidden');
  assert.match(await app.eval(`document.querySelector('.html-widget').textContent`), /Live\s*Loading…/);
  await waitFor(() => served >= 3, { timeout: 30000, step: 100, what: 'the page tried again' });
  assert.ok(Date.now() - endedAt >= 4000, `tried again after ${Date.now() - endedAt} ms`);

  // Back whole and in place, the wall as it was: the interface's page never reloaded.
  await shotUntil(x.display, 'page-memory-back.png', inPlace, `the page back at ${JSON.stringify(expected)}`);
  assert.equal(await app.eval(`document.querySelector('.html-widget').textContent.includes('Loading')`), false);
  assert.equal(await app.eval(`performance.timeOrigin`), wall);
  assert.ok(webProcesses(app.child.pid).includes(kept), 'the interface keeps its web process');
  assert.ok(await clock(), 'the clock still shows the time');
  assert.deepEqual(app.events.filter((e) => e.name === 'widget://loading').map((e) => e.payload.loading).slice(-1), [false]);
});

test('a page keeps its cookies through a renewal and its local storage from one start to the next, where it always did', async (t) => {
  const reports = [];
  const routes = {
    '/store': (req, res) =>
      html(
        res,
        `<script>
          const found = { stored: localStorage.getItem('e2e.page'), cookie: document.cookie };
          localStorage.setItem('e2e.page', 'kept');
          document.cookie = 'e2e=kept; max-age=86400';
          fetch('/report?' + new URLSearchParams(found));
        </script>`,
      ),
    '/report': (req, res, url) => {
      reports.push(Object.fromEntries(url.searchParams));
      res.end();
    },
  };
  const wall = await pageWall(t, routes, (base) => [{ id: 'w1', kind: 'html', url: `${base}/store` }], { wm: true });
  const { x, server, app: first } = wall;
  await waitFor(() => reports.length === 1, { what: 'the first report' });
  assert.deepEqual(reports[0], { stored: 'null', cookie: '' });
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  const interfacePage = await first.eval(`performance.timeOrigin`);
  const page = webProcesses(first.child.pid).at(-1);
  process.kill(page, 'SIGKILL');
  await waitFor(() => reports.length === 2, { what: 'the report of the renewed page' });
  assert.deepEqual(reports[1], { stored: 'kept', cookie: 'e2e=kept' });
  assert.equal(await first.eval(`performance.timeOrigin`), interfacePage, 'the page process was the one ended');
  requestClose(x.display);
  assert.equal((await first.waitExit(5000)).code, 0);

  const second = await wall.start(first.home);
  await waitFor(() => reports.length === 3, { what: 'the report of the second start' });
  assert.equal(reports[2].stored, 'kept');
  // In the program's data folder, where the interface's own website data lies too.
  const folder = join(first.home, '.local/share/de.brenquista.velmorant.dashboard/localstorage');
  assert.ok(readdirSync(folder).includes(`http_127.0.0.1_${server.port}.localstorage`), readdirSync(folder).join(', '));
});

test('a page whose web process ends before the page has come is asked for again', async (t) => {
  let asked = 0;
  const routes = {
    // The first answer never comes.
    '/late': (req, res) => ++asked > 1 && html(res, `<div style="background:${RED};height:100vh"></div>`),
  };
  const { x, app } = await pageWall(t, routes, (base) => [{ id: 'w1', kind: 'html', url: `${base}/late` }]);
  await waitFor(() => asked === 1, { what: 'the page asked for' });
  const wall = await app.eval(`performance.timeOrigin`);
  process.kill(webProcesses(app.child.pid).at(-1), 'SIGKILL');
  await waitFor(() => asked === 2, { what: 'the page asked for again' });
  await shotUntil(x.display, 'page-memory-late.png', (shot) => colourBox(shot, RED), 'the page shown');
  assert.equal(await app.eval(`performance.timeOrigin`), wall, 'the page process was the one ended');
});
