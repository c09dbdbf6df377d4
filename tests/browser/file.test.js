// The file panel in chromium: reads through the bridge double, the core's change notices as
// events, the watch and its switch, the timed reload on the page's fake clock, and the views.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { openApp } from './harness.js';
import { buildWallPage } from './wall/build.js';

let root;
before(async () => {
  root = await buildWallPage();
});

const delay = (ms) => new Promise((r) => setTimeout(r, ms));
const text = (t, name = 'a.txt') => ({ kind: 'text', name, text: t, dataUrl: '', bytes: t.length });

async function openFile(widget, commands = {}, options = {}) {
  return openApp({
    root,
    commands: {
      file_watch: null,
      file_unwatch: null,
      ...commands,
      load_settings: {
        dashboardSeeded: true,
        widgets: { count: 1, items: [{ id: 'w1', kind: 'file', filePath: '/f/a.txt', ...widget }] },
      },
    },
    wait: '.file',
    ...options,
  });
}

const shown = (app) => app.page.evaluate(() => document.querySelector('.file pre')?.textContent ?? null);
const waitShown = (app, t) => app.page.waitForFunction((want) => document.querySelector('.file pre')?.textContent === want, t);
const updateWidget = (app, patch) => app.page.evaluate((p) => window.__wall.updateWidget('w1', p), patch);

test('a new widget watches its file and reads again on its own change notices', async () => {
  let version = 1;
  const app = await openFile({ fileShowFooter: true }, { file_read: () => text(`version ${version}`) });
  try {
    await waitShown(app, 'version 1');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'file_watch'));
    assert.deepEqual(app.callsOf('file_watch').map((c) => c.args), [{ id: 'w1', path: '/f/a.txt' }]);
    assert.equal(app.callsOf('file_unwatch').length, 0);

    version = 2;
    await app.send('file://changed', 'w2');
    await delay(300);
    assert.equal(app.callsOf('file_read').length, 1, 'another widget\'s notice');
    await app.send('file://changed', 'w1');
    await waitShown(app, 'version 2');
    assert.equal(app.callsOf('file_read').length, 2);

    const footer = await app.page.$eval('.file .footer', (f) => ({
      name: f.querySelector('.name').textContent,
      tip: f.querySelector('.name').title,
      badge: f.querySelector('.badge')?.textContent ?? null,
      time: f.querySelector('.time').textContent,
    }));
    assert.equal(footer.name, 'a.txt');
    assert.equal(footer.tip, '/f/a.txt');
    assert.equal(footer.badge, 'Watching');
    assert.match(footer.time, /^\d\d:\d\d:\d\d$/);
    await app.screenshot('file-text-footer');

    // Switching automatic reload off ends the watch and the badge; on again watches again.
    await updateWidget(app, { fileAutoReload: false });
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'file_unwatch'));
    await app.page.waitForFunction(() => !document.querySelector('.file .badge'));
    await updateWidget(app, { fileAutoReload: true, filePath: '/f/b.txt' });
    await app.waitForCalls((calls) => calls.filter((c) => c.cmd === 'file_watch').length === 2);
    assert.deepEqual(app.callsOf('file_watch')[1].args, { id: 'w1', path: '/f/b.txt' });
    // A path change while watching ends the old watch before the new one starts.
    await updateWidget(app, { filePath: '/f/c.txt' });
    await app.waitForCalls((calls) => calls.filter((c) => c.cmd === 'file_watch').length === 3);
    const steps = app.calls.filter((c) => c.cmd === 'file_watch' || c.cmd === 'file_unwatch').map((c) => c.cmd + ' ' + (c.args.path ?? ''));
    assert.deepEqual(steps, ['file_watch /f/a.txt', 'file_unwatch ', 'file_watch /f/b.txt', 'file_unwatch ', 'file_watch /f/c.txt']);
    // Clearing the path shows the hint and ends the watch.
    await updateWidget(app, { filePath: '  ' });
    await app.page.waitForFunction(() => document.querySelector('.file')?.textContent.includes('No file chosen'));
    await app.waitForCalls((calls) => calls.filter((c) => c.cmd === 'file_unwatch').length === 3);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('only the newest read is shown: a slow answer that comes late is dropped', async () => {
  let n = 0;
  const app = await openFile({}, {
    file_read: async () => {
      n += 1;
      if (n === 1) {
        await delay(1200);
        return text('stale');
      }
      return text('fresh');
    },
  });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'file_read'));
    await app.page.evaluate(() => window.__wall.reloadWidget('w1'));
    await waitShown(app, 'fresh');
    await delay(1500);
    assert.equal(await shown(app), 'fresh');
  } finally {
    await app.close();
  }
});

test('a failed read shows the error view; Retry reads again', async () => {
  let fail = true;
  const app = await openFile({ filePath: '/f/gone.txt' }, {
    file_read: () => {
      if (fail) throw 'cannot read /f/gone.txt: No such file or directory (os error 2)';
      return text('back again', 'gone.txt');
    },
  });
  try {
    await app.page.waitForSelector('.file .failure');
    assert.equal(await app.page.textContent('.file .failed'), 'The file could not be read');
    assert.equal(await app.page.textContent('.file .reason'), 'cannot read /f/gone.txt: No such file or directory (os error 2)');
    await app.screenshot('file-error');
    fail = false;
    await app.page.click('.file button');
    await waitShown(app, 'back again');
  } finally {
    await app.close();
  }
});

test('the timed reload reads every few minutes, and never when it is 0', async () => {
  const app = await openFile({ fileReloadMinutes: 5, fileAutoReload: false }, { file_read: () => text('x') }, { clock: true });
  try {
    await waitShown(app, 'x');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'file_unwatch'));
    assert.equal(app.callsOf('file_watch').length, 0);
    const reads = () => app.callsOf('file_read').length;
    assert.equal(reads(), 1);
    await app.page.clock.fastForward('04:50');
    assert.equal(reads(), 1);
    await app.page.clock.fastForward('00:15');
    await app.waitForCalls(() => reads() === 2);
    await app.page.clock.fastForward('05:00');
    await app.waitForCalls(() => reads() === 3);
    await updateWidget(app, { fileReloadMinutes: 0 });
    await app.page.clock.fastForward('30:00');
    await delay(200);
    assert.equal(reads(), 3);
  } finally {
    await app.close();
  }
});

test('a 3000 × 2000 picture is shown whole inside a small panel; an SVG\'s script never runs', async () => {
  const png = execFileSync('convert', ['-size', '3000x2000', 'gradient:#2060e0-#e0a020', 'png:-']);
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"><script>parent.__svgRan = true; window.__svgRan = true;</script>' +
    '<rect width="40" height="40" fill="red"/></svg>';
  const pictures = {
    '/f/big.png': { kind: 'image', name: 'big.png', text: '', dataUrl: 'data:image/png;base64,' + png.toString('base64'), bytes: png.length },
    '/f/s.svg': { kind: 'image', name: 's.svg', text: '', dataUrl: 'data:image/svg+xml;base64,' + Buffer.from(svg).toString('base64'), bytes: svg.length },
  };
  const app = await openFile({ filePath: '/f/big.png' }, { file_read: ({ path }) => pictures[path] }, { viewport: { width: 520, height: 420 } });
  try {
    await app.page.waitForFunction(() => document.querySelector('.file img')?.complete);
    const box = await app.page.$eval('.file img', (img) => {
      const r = img.getBoundingClientRect();
      const p = img.closest('.file').getBoundingClientRect();
      return { alt: img.alt, w: r.width, h: r.height, nw: img.naturalWidth, nh: img.naturalHeight, x: r.x - p.x, y: r.y - p.y, pw: p.width, ph: p.height };
    });
    assert.equal(box.alt, 'big.png');
    assert.deepEqual([box.nw, box.nh], [3000, 2000]);
    assert.ok(box.w <= box.pw + 0.5 && box.h <= box.ph + 0.5, JSON.stringify(box));
    assert.ok(Math.abs(box.w / box.h - 1.5) < 0.01, 'not distorted');
    assert.ok(Math.abs(box.w - box.pw) < 1 || Math.abs(box.h - box.ph) < 1, 'fills the panel one way');
    assert.ok(Math.abs(box.x + box.w / 2 - box.pw / 2) < 1 && Math.abs(box.y + box.h / 2 - box.ph / 2) < 1, 'centred');
    await app.screenshot('file-picture');

    await updateWidget(app, { filePath: '/f/s.svg' });
    await app.page.waitForFunction(() => document.querySelector('.file img')?.alt === 's.svg' && document.querySelector('.file img').complete);
    await delay(300);
    assert.equal(await app.page.evaluate(() => window.__svgRan ?? null), null);
  } finally {
    await app.close();
  }
});

test('text keeps its lines and tabs, wraps long ones, shows markup as text, and takes the text size', async () => {
  const long = 'x'.repeat(600);
  const body = 'a\tb\n<b onmouseover="x()">not bold</b>\n' + long;
  const app = await openFile({ fileTextSize: 'large' }, { file_read: () => text(body) });
  try {
    await waitShown(app, body);
    assert.equal(await app.page.$('.file pre b'), null);
    const look = await app.page.$eval('.file pre', (pre) => {
      const s = getComputedStyle(pre);
      return { tab: s.tabSize, wrap: s.whiteSpace, scrollW: pre.scrollWidth, clientW: pre.clientWidth, size: parseFloat(s.fontSize) };
    });
    assert.equal(look.tab, '4');
    assert.equal(look.wrap, 'pre-wrap');
    assert.ok(look.scrollW <= look.clientW, 'the long line wraps');
    // "large" is clamp(17px, 5.8cqh, 44px) of the panel's height.
    const height = await app.page.$eval('.file', (f) => f.getBoundingClientRect().height);
    assert.ok(Math.abs(look.size - Math.min(44, Math.max(17, 0.058 * height))) < 0.5, `${look.size} for ${height}`);
    await app.screenshot('file-text-large');
  } finally {
    await app.close();
  }
});
