// End-to-end harness: a private X display (Xvfb, optionally with openbox), a private HOME, the
// real program built with the remote-control page script, and a loopback control server through
// which a test evaluates scripts in the program's page and sees the core's events.
//
// Nothing a test starts leaves the machine: every program runs with the loopback guard preloaded
// (core/tests/e2e_guard), which refuses connections and name lookups beyond loopback and notes
// them; a test whose program tried fails with the addresses. Walls start seeded, with widgets on
// the control server's own loopback address.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterEachTest } from '../after-each-test.js';

export const ROOT = resolve(import.meta.dirname, '../..');
export const BUILD = process.env.VELMORANT_BUILD ?? join(ROOT, 'build');
export const RESULTS = join(ROOT, 'test-results');
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits are generous: a shared machine under load starts the web processes slowly.
export async function waitFor(pred, { timeout = 30000, step = 50, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await pred();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(step);
  }
}

/**
 * The name and the fields after it of /proc/<pid>/stat: state first, the parent's pid second, user
 * and system time (in clock ticks) at 11 and 12. The name is taken up to the last ")", as it may
 * hold one itself.
 */
function procStat(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return {
    name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
    fields: stat.slice(stat.lastIndexOf(')') + 2).split(' '),
  };
}

/** A process and all its descendants, each as {pid, name, ticks} (user + system time). */
export function processTree(pid) {
  const children = new Map();
  const stats = new Map();
  for (const entry of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const { name, fields } = procStat(entry);
      const ppid = Number(fields[1]);
      stats.set(Number(entry), { pid: Number(entry), name, ticks: Number(fields[11]) + Number(fields[12]) });
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // The process ended while the list was read.
    }
  }
  const out = [];
  const walk = (p) => {
    if (!stats.has(p)) return;
    out.push(stats.get(p));
    for (const c of children.get(p) ?? []) walk(c);
  };
  walk(pid);
  return out;
}

/** Whether a process has ended: it is gone, or it is a zombie that nobody has reaped yet. */
export function processEnded(pid) {
  try {
    return procStat(pid).fields[0] === 'Z';
  } catch {
    return true;
  }
}

/** The pids of the web processes (WebKit's page renderers) below a process. */
export const webProcesses = (pid) =>
  processTree(pid).filter((p) => p.name.startsWith('WebKitWebProces')).map((p) => p.pid);

/** Starts Xvfb (and openbox when wm is true); resolves with {display, stop}. */
export async function startDisplay({ wm = false, size = '1280x900x24' } = {}) {
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', size, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const number = await new Promise((res, rej) => {
    xvfb.stdout.once('data', (d) => res(String(d).trim()));
    xvfb.once('exit', (c) => rej(new Error(`Xvfb exited ${c}`)));
  });
  const display = `:${number}`;
  let openbox = null;
  if (wm) {
    openbox = spawn('openbox', [], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
    await sleep(500);
  }
  return {
    display,
    stop() {
      openbox?.kill();
      xvfb.kill();
    },
  };
}

export function screenshot(display, name) {
  mkdirSync(RESULTS, { recursive: true });
  const file = join(RESULTS, name);
  execFileSync('import', ['-window', 'root', file], { env: { ...process.env, DISPLAY: display } });
  return file;
}

/** The colour of one pixel of a screenshot, as ImageMagick names it (e.g. "srgb(255,255,255)"). */
export function pixel(file, x, y) {
  return execFileSync('convert', [file, '-format', `%[pixel:p{${x},${y}}]`, 'info:']).toString().trim();
}

/** One pixel of a screenshot as [r, g, b] bytes. */
export function screenPixel(file, px, py) {
  const fx = ['r', 'g', 'b'].map((ch) => `%[fx:int(255*p{${px},${py}}.${ch}+0.5)]`).join(',');
  return execFileSync('convert', [file, '-format', fx, 'info:']).toString().trim().split(',').map(Number);
}

/** How many colours a region of a screenshot holds: a blank window has one or two. */
export function colours(file, { x = 0, y = 0, width = 1280, height = 800 } = {}) {
  return Number(execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '-format', '%k', 'info:']).toString().trim());
}

/** The rectangle of the window `id` on the screen. */
export function windowRect(display, id) {
  const info = execFileSync('xwininfo', ['-id', id], { env: { ...process.env, DISPLAY: display } }).toString();
  const read = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: read('Absolute upper-left X'), y: read('Absolute upper-left Y'), width: read('Width'), height: read('Height') };
}

/**
 * Screenshots `name` until more than `min` colours are drawn in `region` of it (the software
 * compositor paints behind the page under load); gives the file.
 */
export function screenshotDrawn(display, name, region, { min = 10, what = `something drawn in ${name}` } = {}) {
  let file;
  return waitFor(() => colours((file = screenshot(display, name)), region) > min && file, { step: 250, timeout: 15000, what });
}

export function visibleWindows(display, name = '^Dashboard$') {
  // A window that goes away while xdotool walks the window tree ends the walk with an X error:
  // that is no answer, so the search runs again. Finding nothing is an exit without one.
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync('xdotool', ['search', '--onlyvisible', '--name', name], {
        env: { ...process.env, DISPLAY: display },
        stdio: ['ignore', 'pipe', 'pipe'],
      })
        .toString()
        .trim()
        .split('\n')
        .filter(Boolean);
    } catch (e) {
      if (!String(e.stderr).includes('X Error') || attempt === 5) return [];
    }
  }
}

/** The program's visible window on the screen, inside any frame the window manager adds. */
export function windowGeometry(display) {
  const [win] = visibleWindows(display);
  if (!win) throw new Error('no visible window');
  return windowRect(display, win);
}

/**
 * Where a rectangle of the page (CSS pixels, as getBoundingClientRect gives it) lies on the
 * screen, its edges rounded as the core rounds them. `inner` is the page's innerHeight: the page
 * fills the window below the menu bar.
 */
export function pageRectOnScreen(display, rect, inner) {
  const w = windowGeometry(display);
  const top = w.y + w.height - inner;
  return {
    x: w.x + Math.round(rect.x),
    y: top + Math.round(rect.y),
    width: Math.round(rect.x + rect.width) - Math.round(rect.x),
    height: Math.round(rect.y + rect.height) - Math.round(rect.y),
  };
}

/** Where the first element matching `selector` lies on the screen. */
export async function elementOnScreen(x, app, selector) {
  const r = await app.eval(`(() => { const e = document.querySelector(${JSON.stringify(selector)}); if (!e) return null;
    const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height, inner: window.innerHeight }; })()`);
  if (!r) throw new Error(`${selector} is not on the page`);
  return pageRectOnScreen(x.display, r, r.inner);
}

export function xdotool(display, ...args) {
  return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } }).toString();
}

/** Where the page's top left corner is on the screen (the window's menu bar lies above it). */
export async function pageOrigin(x, app) {
  const w = windowGeometry(x.display);
  const inner = await app.eval('window.innerHeight');
  return { x: w.x, y: w.y + w.height - inner };
}

/** Clicks the first element matching `selector` (and holding `text`, when given) with the mouse. */
export async function click(x, app, selector, text) {
  const find = `[...document.querySelectorAll(${JSON.stringify(selector)})]` +
    (text ? `.find((e) => e.textContent.trim() === ${JSON.stringify(text)})` : '[0]');
  // Wait until it stands still (drawers slide in) before pointing at it.
  let last = null;
  const r = await waitFor(
    async () => {
      const now = await app.eval(`(() => { const e = ${find}; if (!e) return null; const r = e.getBoundingClientRect();
        return r.width > 0 && { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
      const still = now && last && now.x === last.x && now.y === last.y;
      last = now;
      return still && now;
    },
    { what: `${selector} ${text ?? ''}`, step: 100 },
  );
  const o = await pageOrigin(x, app);
  xdotool(x.display, 'mousemove', String(Math.round(o.x + r.x)), String(Math.round(o.y + r.y)), 'click', '1');
  await sleep(150);
}

/**
 * Types `path` into the open GTK file chooser titled `title` and accepts it, until `done` holds.
 * Under load the chooser takes its focus late and the first keys can go nowhere, so it is brought
 * to the front before each try; once it has closed, nothing more is typed.
 */
export async function chooseFile(display, title, path, done) {
  for (let attempt = 1; ; attempt++) {
    const [id] = visibleWindows(display, `^${title}$`);
    if (id) {
      try {
        xdotool(display, 'windowactivate', '--sync', id);
      } catch {}
      await sleep(200);
      xdotool(display, 'key', 'ctrl+l');
      await sleep(300);
      xdotool(display, 'key', 'ctrl+a');
      xdotool(display, 'type', '--delay', '15', path);
      await sleep(300);
      xdotool(display, 'key', 'Return');
    }
    try {
      return await waitFor(done, { timeout: id && attempt < 3 ? 6000 : 20000, what: 'the chosen path' });
    } catch (e) {
      if (!id || attempt >= 3) throw e;
    }
  }
}

/** Asks the window manager to close the window, as the title bar's close button does. */
export function requestClose(display, title = 'Dashboard') {
  execFileSync('wmctrl', ['-F', '-c', title], { env: { ...process.env, DISPLAY: display } });
}

const GUARD = join(BUILD, 'libloopback_only.so');
const outsideLog = (home) => join(home, '.outside-requests');
const reported = new Map(); // HOME of each program started → lines of its guard's log already taken

/** What the program of this HOME tried to reach outside the machine since the last call. */
export function takeOutside(home) {
  let lines = [];
  try {
    lines = readFileSync(outsideLog(home), 'utf8').split('\n').filter(Boolean);
  } catch {}
  const fresh = lines.slice(reported.get(home) ?? 0);
  reported.set(home, lines.length);
  return fresh;
}

/** Fails when a program of these HOMEs tried to reach outside the machine, naming what it tried. */
export function failOnOutside(homes) {
  const found = [...new Set(homes.flatMap(takeOutside))];
  if (found.length) throw new Error(`the program reached for hosts outside the machine: ${found.join(', ')}`);
}

afterEachTest(() => failOnOutside([...reported.keys()]));

/** The environment of a program under test: its own HOME and XDG folders, no session buses. */
export function programEnv(home, display, extra = {}) {
  if (!existsSync(GUARD)) throw new Error(`${GUARD} is missing: build the tests first (tools/build.sh)`);
  if (!reported.has(home)) reported.set(home, 0);
  return {
    ...process.env,
    HOME: home,
    DISPLAY: display,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    DBUS_SESSION_BUS_ADDRESS: 'disabled:',
    NO_AT_BRIDGE: '1',
    LD_PRELOAD: GUARD,
    VELMORANT_OUTSIDE_LOG: outsideLog(home),
    // No deployment file unless a test gives one: the machine's own would name the maker's servers.
    VELMORANT_DEPLOYMENT_CFG: join(home, 'no-deployment.cfg'),
    ...extra,
  };
}

/** The settings folder of a program run with programEnv's XDG_CONFIG_HOME. */
export function settingsDir(home) {
  return join(home, '.config', 'Brenquista', 'Velmorant', 'Dashboard');
}

/** Where earlier versions kept the settings folder, from where the program moves it at start. */
export function oldSettingsDir(home) {
  return join(home, 'Library', 'Application Support', 'Brenquista', 'Velmorant', 'Dashboard');
}

function wallFeed(base) {
  const items = ['Studio A is on air', 'The evening desk meets at six', 'New microphones for the booth']
    .map((title, i) => `<item><title>${title}</title><link>${base}/wall/story/${i + 1}</link>
      <description>${title}, said the desk.</description><pubDate>Mon, 0${i + 1} Jun 2026 08:00:00 GMT</pubDate></item>`)
    .join('');
  return `<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>Wall</title>
    <link>${base}/wall/</link><description>Test wall</description>${items}</channel></rss>`;
}

/** The wall a launch starts on unless the test brings its own widgets: all on loopback. */
export function loopbackWall(base) {
  const feed = `${base}/wall/feed.xml`;
  return {
    count: 3,
    items: [
      { id: 'w1', kind: 'clock', title: 'Clock' },
      { id: 'w2', kind: 'rss', title: 'Feed', url: feed },
      { id: 'w3', kind: 'news', title: 'News', newsUrls: feed },
    ],
  };
}

function controlServer() {
  const jobs = [];
  const waiting = [];
  const results = new Map();
  const events = [];
  let nextId = 1;
  const server = createServer((req, res) => {
    res.setHeader('Access-Control-Allow-Origin', '*');
    res.setHeader('Access-Control-Allow-Headers', '*');
    if (req.method === 'OPTIONS') return res.end();
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      if (req.url === '/wall/feed.xml') {
        res.setHeader('Content-Type', 'application/rss+xml; charset=utf-8');
        return res.end(wallFeed(`http://127.0.0.1:${server.address().port}`));
      }
      if (req.url === '/next') {
        const give = (job) => res.end(JSON.stringify(job));
        if (jobs.length) return give(jobs.shift());
        const waiter = (job) => {
          clearTimeout(t);
          give(job);
        };
        const stopWaiting = () => {
          const i = waiting.indexOf(waiter);
          if (i >= 0) waiting.splice(i, 1);
        };
        const t = setTimeout(() => {
          stopWaiting();
          give({});
        }, 20000);
        t.unref(); // a test that ended does not wait for the page's next poll
        // The page may drop its request (its loads are stopped); a job is then kept for the next.
        res.once('close', () => {
          clearTimeout(t);
          stopWaiting();
        });
        waiting.push(waiter);
        return;
      }
      const msg = body ? JSON.parse(body) : {};
      if (req.url === '/result') results.get(msg.id)?.(msg);
      if (req.url === '/event') events.push(msg);
      res.end('{}');
    });
  });
  const evaluate = (js, timeout = 15000) =>
    new Promise((res, rej) => {
      const id = nextId++;
      const t = setTimeout(() => rej(new Error(`page did not answer: ${js.slice(0, 80)}`)), timeout);
      t.unref(); // nor does a call to a program that has ended
      results.set(id, (msg) => {
        clearTimeout(t);
        results.delete(id);
        'err' in msg ? rej(msg.err) : res(msg.ok);
      });
      const job = { id, js };
      if (waiting.length) waiting.shift()(job);
      else jobs.push(job);
    });
  return { server, evaluate, events };
}

/**
 * Starts the program. options: display, home (created when missing), settings (written to
 * settings.json over a seeded loopback wall; e2e.port is added), oldFolder (settings.json written
 * where earlier versions kept it instead), holdShow, probeUrl (what probe_url asks for instead of
 * the maker's release notes: by default a loopback port nothing answers on, so the built-in copy
 * shows), binary (a program to start instead of this build's; the settings are then also written
 * where earlier versions kept them), env.
 */
export async function launch({
  display,
  home,
  settings = {},
  oldFolder = false,
  holdShow = false,
  probeUrl = 'http://127.0.0.1:9/history.html',
  binary,
  env = {},
} = {}) {
  home ??= mkdtempSync(join(tmpdir(), 'velmorant-e2e-'));
  const ctl = controlServer();
  await new Promise((r) => ctl.server.listen(0, '127.0.0.1', r));
  const port = ctl.server.address().port;
  const folder = oldFolder ? oldSettingsDir(home) : settingsDir(home);
  mkdirSync(folder, { recursive: true });
  const doc = {
    dashboardSeeded: true,
    widgets: loopbackWall(`http://127.0.0.1:${port}`),
    ...settings,
    e2e: { port, holdShow, probeUrl },
  };
  writeFileSync(join(folder, 'settings.json'), JSON.stringify(doc));
  // A reference build of an earlier version (the benchmarks') reads them where it kept them.
  if (binary && !oldFolder) {
    mkdirSync(oldSettingsDir(home), { recursive: true });
    writeFileSync(join(oldSettingsDir(home), 'settings.json'), JSON.stringify(doc));
  }

  const started = Date.now();
  const child = spawn(binary ?? join(BUILD, 'velmorant-dashboard-e2e'), [], {
    env: programEnv(home, display, env),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((r) => child.once('exit', (code, signal) => r({ code, signal, at: Date.now() })));

  const app = {
    home,
    display,
    child,
    started,
    events: ctl.events,
    exited,
    get stdout() {
      return stdout;
    },
    get stderr() {
      return stderr;
    },
    eval: (js, timeout) => ctl.evaluate(js, timeout),
    invoke: (cmd, args = {}) => ctl.evaluate(`window.__e2eInvoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)})`),
    waitEvent: (name, timeout = 10000) =>
      waitFor(() => ctl.events.find((e) => e.name === name), { timeout, what: `event ${name}` }),
    async waitExit(timeout = 10000) {
      let timer;
      const t = new Promise((res) => (timer = setTimeout(() => res(null), timeout)));
      const r = await Promise.race([exited, t]);
      clearTimeout(timer);
      if (!r) throw new Error('the program did not exit in time');
      return r;
    },
    settings: () => JSON.parse(readFileSync(join(settingsDir(home), 'settings.json'), 'utf8')),
    hasSettings: () => existsSync(join(settingsDir(home), 'settings.json')),
    /** What the program tried to reach outside the machine, taken so that the test does not fail for it. */
    takeOutside: () => takeOutside(home),
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      await exited;
      ctl.server.closeAllConnections?.();
      ctl.server.close();
      failOnOutside([home]);
    },
  };
  return app;
}
