// The real program: its main view serves the program's own page alone. Frames of other pages
// inside it, sandboxed or not, reach no command, our pages run only in the frames our page makes
// for them, the page cannot be navigated away, and it comes back by itself when its web process
// ends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { colours, launch, requestClose, startDisplay, screenshot, sleep, visibleWindows, waitFor, webProcesses } from './app.js';
import { pageServer, html } from './webhost.js';

const REFUSAL = '{"err":"commands are only served to the dashboard\'s own page"}';

// A frame that tries the bridge every way it can and reports what it got.
const framePage = (req, res, url) =>
  html(
    res,
    `<script>
      const name = ${JSON.stringify(url.searchParams.get('name'))};
      const handler = window.webkit?.messageHandlers?.velmorant;
      let key = 'none';
      try { key = String(parent.__velmorantBridgeKey); } catch (e) { key = 'unreadable'; }
      const tries = [
        { cmd: 'save_settings', args: { settings: { planted: name } } },
        { cmd: 'save_settings', args: { settings: { planted: name } }, key: '' },
        { cmd: 'save_settings', args: { settings: { planted: name } }, key: 'f'.repeat(64) },
        { cmd: 'plugin:window|is_fullscreen', args: {} },
      ];
      Promise.all(tries.map((msg) => {
        try { return Promise.resolve(handler.postMessage(msg)).then(String, (e) => 'rejected ' + e); }
        catch (e) { return 'threw ' + e; }
      })).then((answers) => fetch('/report?' + new URLSearchParams({ name, key, answers: JSON.stringify(answers) })));
    </script>`,
  );

// A foreign page (as the release notes' frame shows one) that frames our pages, or sends itself
// to one of them.
const framingPage = (req, res, url) =>
  url.searchParams.get('mode') === 'self'
    ? html(res, `<script>location.href = 'velmorant://localhost/index.html';</script>`)
    : html(res, ['index.html', 'history.html', 'no-such-page'].map((p) => `<iframe src="velmorant://localhost/${p}"></iframe>`).join(''));

test('the main view serves the program’s own page alone', async (t) => {
  const server = await pageServer(['127.0.0.1'], {
    '/framing': framingPage,
    '/frame': framePage,
    '/away': (req, res) => html(res, '<p>away</p>'),
    '/report': (req, res) => res.end('ok'),
  });
  t.after(() => server.stop());
  const x = await startDisplay();
  t.after(() => x.stop());
  const app = await launch({ display: x.display, settings: { dashboardSeeded: true } });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  const base = `http://127.0.0.1:${server.port}`;

  await t.test('frames of other pages get nothing but a refusal', async () => {
    await app.eval(`(() => {
      for (const [name, sandbox] of [['plain', null], ['sandboxed', 'allow-scripts']]) {
        const frame = document.createElement('iframe');
        if (sandbox) frame.sandbox = sandbox;
        frame.src = '${base}/frame?name=' + name;
        document.body.append(frame);
      }
      return true;
    })()`);
    for (const name of ['plain', 'sandboxed']) {
      const report = await waitFor(
        () => server.find((r) => r.path === '/report' && new URLSearchParams(r.query).get('name') === name),
        { timeout: 15000, what: `report of the ${name} frame` },
      );
      const q = new URLSearchParams(report.query);
      assert.equal(q.get('key'), 'unreadable', `${name}: the page's key is out of the frame's reach`);
      assert.deepEqual(JSON.parse(q.get('answers')), [REFUSAL, REFUSAL, REFUSAL, REFUSAL], name);
    }
    // The page took its key out of reach as it started: no script of the page finds it again.
    assert.equal(await app.eval(`Object.getOwnPropertyDescriptor(window, '__velmorantBridgeKey') ?? 'gone'`), 'gone');
    // The page itself, posting without its key, is refused too; with it, it is served.
    assert.equal(
      await app.eval(`window.webkit.messageHandlers.velmorant.postMessage({ cmd: 'app_version', args: {} })`),
      REFUSAL,
    );
    assert.equal(await app.invoke('app_version'), '35.1030');
    await sleep(500);
    assert.equal(app.settings().planted, undefined, 'no command ran');
  });

  await t.test('our pages run only in the frames our page makes for them', async () => {
    // As the release notes' frame is made; and beside it our own frames of the built-in notes.
    await app.eval(`(() => {
      for (const [id, src, sandbox] of [
        ['nested', '${base}/framing?mode=nested', 'allow-scripts allow-same-origin'],
        ['self', '${base}/framing?mode=self', 'allow-scripts allow-same-origin'],
        ['ours', '/history.html', null],
      ]) {
        const frame = document.createElement('iframe');
        frame.id = id;
        if (sandbox) frame.sandbox = sandbox;
        frame.src = src;
        document.body.append(frame);
      }
      return true;
    })()`);
    // The foreign page cannot look into frames of our origin; the page itself can, once they
    // hold our pages (before, they hold the foreign page's blank documents). A page stopped as
    // its root element is made stays loading; one that runs completes.
    const seen = await waitFor(
      () =>
        app.eval(`(() => {
          const nested = document.getElementById('nested').contentWindow.frames;
          const windows = [nested[0], nested[1], nested[2], document.getElementById('self').contentWindow];
          try {
            const docs = windows.map((w) => w.document);
            const settled = (d) => d.location.protocol === 'velmorant:' && (d.readyState === 'complete' || d.documentElement);
            return docs.every(settled) && docs.map((d) => [d.location.pathname, d.documentElement.outerHTML.replace(/^<html[^>]*>/, '')]);
          } catch {
            return null;
          }
        })()`),
      { timeout: 20000, what: 'our pages inside the foreign frames' },
    );
    assert.deepEqual(
      seen,
      ['/index.html', '/history.html', '/no-such-page', '/index.html'].map((path) => [path, '</html>']),
      'nothing of our pages runs or shows there',
    );
    const ours = await waitFor(
      () => app.eval(`document.getElementById('ours').contentDocument?.querySelector('h1')?.textContent ?? null`),
      { what: 'our own frame of the built-in notes' },
    );
    assert.equal(ours, 'Velmorant Dashboard — Release notes');
    assert.equal(await app.invoke('app_version'), '35.1030');
    await app.eval(`['nested', 'self', 'ours'].forEach((id) => document.getElementById(id).remove()), true`);
  });

  await t.test('the page cannot be navigated away', async () => {
    await app.eval(`window.__stillHere = true`);
    for (const target of [`${base}/away`, 'about:blank', 'data:text/html,<p>away</p>', 'http://127.0.0.1:9/']) {
      // Set off once this answer is back: a refused navigation stops the page's loads, the answer's too.
      await app.eval(`setTimeout(() => { location.href = ${JSON.stringify(target)}; }, 200), true`);
      await sleep(1500);
      assert.equal(await app.eval(`window.__stillHere && location.href`), 'velmorant://localhost/index.html', target);
    }
    await waitFor(() => colours(screenshot(x.display, 'main-view-stays.png'), { y: 50, height: 700 }) > 20, {
      step: 250,
      what: 'the wall still painted',
    });
    assert.equal(await app.invoke('app_version'), '35.1030');
  });

  await t.test('the page comes back when its web process ends', async () => {
    await app.eval(`window.__beforeTheEnd = true`);
    const [page] = webProcesses(app.child.pid);
    assert.ok(page, 'the main view has a web process');
    process.kill(page, 'SIGKILL');
    await waitFor(async () => (await app.eval(`!window.__beforeTheEnd && !document.querySelector('.splash') && !!document.querySelector('.dock-grid')`, 2000).catch(() => false)) === true,
      { timeout: 30000, what: 'the page loaded again with its wall' });
    assert.equal(await app.invoke('app_version'), '35.1030');
    assert.ok(!webProcesses(app.child.pid).includes(page));
    await waitFor(() => colours(screenshot(x.display, 'main-view-back.png'), { y: 50, height: 700 }) > 20, {
      step: 250,
      what: 'the wall painted again',
    });
  });
});

// The page is handed to the view with its address rather than asked for over the scheme: it
// keeps that address and its origin, and with them what it stored at the last start.
test('the page keeps its address, its origin and what it stores from one start to the next', async (t) => {
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const first = await launch({ display: x.display, settings: { dashboardSeeded: true } });
  t.after(() => first.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  assert.deepEqual(await first.eval(`[location.href, location.origin, isSecureContext]`), [
    'velmorant://localhost/index.html',
    'velmorant://localhost',
    true,
  ]);
  await first.eval(`localStorage.setItem('e2e.kept', 'from the first start'), true`);
  requestClose(x.display);
  assert.equal((await first.waitExit(5000)).code, 0);

  const second = await launch({ display: x.display, home: first.home, settings: { dashboardSeeded: true } });
  t.after(() => second.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window of the second start' });
  assert.equal(await second.eval(`localStorage.getItem('e2e.kept')`), 'from the first start');
});
