// Browser-test harness: serves the built interface (dist/) on 127.0.0.1, drives Debian's chromium
// through playwright-core, and stands a scriptable double in for the native bridge.
//
//   const app = await openApp({ commands: { load_settings: { theme: 'alcudia' } } });
//   await app.page.waitForSelector('.shell');
//   app.calls            // every command the page sent, in order: {seq, cmd, args, at, answeredAt}
//   await app.send('app://flush', null);
//   await app.screenshot('frame-dark');   // test-results/frame-dark.png
//   await app.close();
//
// A command entry is a value (answered as {ok: value}) or a function (args, call) returning a
// value or a promise; a thrown or rejected text is answered as {err: text}. Commands missing from
// the table are answered like the core does: "Command <name> not found". `app.commands` can be
// changed while the page runs.
//
// Nothing leaves the machine: the page starts on a seeded, empty wall; the demo preset it seeds on
// a first start is served with its addresses moved to this server; and any request to a host
// beyond loopback is refused and fails the test with its address.
import http from 'node:http';
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { afterEachTest } from '../after-each-test.js';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const distDir = path.join(repo, 'dist');
export const resultsDir = path.join(repo, 'test-results');

/** The command name of app.settled's own call through the bridge; it is not recorded. */
const barrier = '__settled';

const mimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.png': 'image/png',
};

/** Whether a host name stays on this machine. */
export function isLoopback(hostname) {
  const host = hostname.replace(/^\[|\]$/g, '');
  return host === 'localhost' || host === '::1' || /^127\.\d+\.\d+\.\d+$/.test(host);
}

/** The demo preset with every web address moved under `base` (…/demo/<host>/<path>). */
export function loopbackPreset(text, base) {
  return text.replace(/https?:\/\/([^/"\s]+)([^"\s]*)/g, (_, host, rest) => `${base}demo/${host}${rest}`);
}

/** Serves `root` on 127.0.0.1 at a free port; resolves with {url, close}. */
export async function startServer(root = distDir) {
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    throw new Error(`${root}/index.html is missing: run "npm run build" first`);
  }
  let url;
  const server = http.createServer(async (req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    let file = path.normalize(path.join(root, pathname));
    if (!file.startsWith(root)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if ((await fsp.stat(file)).isDirectory()) file = path.join(file, 'index.html');
      let body = await fsp.readFile(file);
      if (pathname === '/default_preset.json') body = loopbackPreset(body.toString(), url);
      const type = mimeTypes[path.extname(file)] ?? 'application/octet-stream';
      res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' }).end(body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  url = `http://127.0.0.1:${port}/`;
  return {
    url,
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}

export const chromiumArgs = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // No name beyond loopback is even looked up (prefetching included).
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1',
];

const outside = []; // hosts beyond loopback asked for since the last test ended

/** The hosts beyond loopback that pages asked for, taken so that the test does not fail for them. */
export const takeOutside = () => [...new Set(outside.splice(0))];

afterEachTest(() => {
  const found = takeOutside();
  if (found.length) throw new Error(`the page reached for hosts outside the machine: ${found.join(', ')}`);
});

/**
 * A headless chromium with a fresh profile; resolves with {context, close}. `options` go to the
 * browser context (e.g. timezoneId, locale).
 */
export async function launchBrowser({ viewport = { width: 1280, height: 800 }, options = {} } = {}) {
  const profile = await fsp.mkdtemp(path.join(os.tmpdir(), 'velmorant-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: chromiumArgs,
    viewport,
    ...options,
  });
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (!/^(https?|wss?):$/.test(url.protocol) || isLoopback(url.hostname)) return route.continue();
    outside.push(url.host);
    return route.abort('blockedbyclient');
  });
  return {
    context,
    close: async () => {
      await context.close();
      await fsp.rm(profile, { recursive: true, force: true });
    },
  };
}

/** Answers that let the frame start as it would inside the application. */
export function defaultCommands() {
  return {
    show_main_window: null,
    load_settings: { dashboardSeeded: true },
    save_settings: null,
    flush_complete: null,
    close_dialog: null,
    app_version: '35.1030',
    check_update: { available: false, current: '35.1030', latest: '', url: '', sha256: '' },
    'plugin:window|is_fullscreen': false,
    toggle_fullscreen: false,
    widgets_apply: null,
    widgets_set_all_visible: null,
  };
}

/**
 * A settings file behind the bridge double: `commands` answer load_settings from `doc` and merge
 * every save_settings patch into it, as the core does.
 */
export function settingsFile(initial = {}) {
  const file = { doc: structuredClone(initial) };
  file.commands = {
    load_settings: () => structuredClone(file.doc),
    save_settings: ({ settings }) => {
      Object.assign(file.doc, structuredClone(settings));
      return null;
    },
  };
  return file;
}

/**
 * Serves dist/, launches chromium and opens the interface with the bridge double installed.
 * Options: commands (merged over defaultCommands), storage (local-storage entries set before the
 * page's own scripts run), init (a function run in the page before its own scripts, e.g. to
 * install observers), viewport, wait (a selector to wait for; default none), root (a built
 * interface to serve instead of dist/), browser (options of the browser context, such as
 * timezoneId), clock (install the page's fake clock: true or its options, so that a test can
 * move time on with page.clock), setup (an async function given the page before it opens,
 * e.g. to hold back a route).
 */
export async function openApp({
  commands = {},
  storage = {},
  init,
  viewport,
  wait,
  root = distDir,
  browser: browserOptions,
  clock,
  setup,
} = {}) {
  const server = await startServer(root);
  const browser = await launchBrowser({ viewport, options: browserOptions });
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  const app = {
    page,
    commands: { ...defaultCommands(), ...commands },
    calls: [],
    console: [],
    errors: [],
  };

  page.on('console', (msg) => app.console.push({ type: msg.type(), text: msg.text() }));
  page.on('pageerror', (err) => app.errors.push(err));

  await page.exposeFunction('__velmorantBridgeDouble', async (text) => {
    const { cmd, args } = JSON.parse(text);
    if (cmd === barrier) return '{}';
    const call = { seq: app.calls.length, cmd, args, at: Date.now(), answeredAt: null };
    app.calls.push(call);
    let reply;
    try {
      if (!Object.prototype.hasOwnProperty.call(app.commands, cmd)) throw `Command ${cmd} not found`;
      const entry = app.commands[cmd];
      const value = typeof entry === 'function' ? await entry(args, call) : entry;
      reply = { ok: value === undefined ? null : value };
    } catch (e) {
      reply = { err: typeof e === 'string' ? e : String(e?.message ?? e) };
    }
    call.answeredAt = Date.now();
    call.reply = reply;
    return JSON.stringify(reply);
  });
  await page.addInitScript((entries) => {
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    window.webkit = {
      messageHandlers: {
        velmorant: {
          // Counts the replies that have reached the page (see app.settled).
          postMessage: (msg) =>
            window.__velmorantBridgeDouble(JSON.stringify(msg)).then((reply) => {
              window.__velmorantReplies = (window.__velmorantReplies ?? 0) + 1;
              return reply;
            }),
        },
      },
    };
  }, storage);
  if (init) await page.addInitScript(init);
  if (clock) await page.clock.install(clock === true ? {} : clock);
  if (setup) await setup(page);

  await page.goto(server.url);
  if (wait) await page.waitForSelector(wait);

  /** Delivers an event to the page the way the core does. */
  app.send = (name, payload = null) =>
    page.evaluate(([n, p]) => window.__velmorantEvent(n, p), [name, payload]);

  /** The calls of one command, in order. */
  app.callsOf = (cmd) => app.calls.filter((c) => c.cmd === cmd);

  /** Waits until `predicate(app.calls)` holds, polling; fails after `timeout` ms. */
  app.waitForCalls = async (predicate, timeout = 5000) => {
    const end = Date.now() + timeout;
    while (!predicate(app.calls)) {
      if (Date.now() > end) throw new Error('timed out waiting for bridge calls');
      await new Promise((r) => setTimeout(r, 20));
    }
  };

  /**
   * Resolves once every command the page has sent so far is in `app.calls` (a call of its own
   * through the bridge, which keeps the page's order, has come through) and every reply given
   * so far has reached the page, with what the page does at once on it done.
   */
  app.settled = async () => {
    await page.evaluate((cmd) => window.__velmorantBridgeDouble(JSON.stringify({ cmd })), barrier);
    const given = app.calls.filter((c) => c.reply).length;
    await page.waitForFunction((n) => (window.__velmorantReplies ?? 0) >= n, given, { polling: 20 });
  };

  /** Saves a screenshot of the page to test-results/<name>.png and returns its path. */
  app.screenshot = async (name) => {
    await fsp.mkdir(resultsDir, { recursive: true });
    const file = path.join(resultsDir, `${name}.png`);
    await page.screenshot({ path: file });
    return file;
  };

  app.close = async () => {
    await browser.close();
    await server.close();
  };
  return app;
}
