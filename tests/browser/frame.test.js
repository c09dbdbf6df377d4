// The app frame in chromium against the built interface: start-up behind the splash, the look
// taken from the settings document, the close handshake and the fullscreen keys.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from './harness.js';
import { messagesFr } from '../../src/lib/i18n/messages/fr.js';
import { messagesDe } from '../../src/lib/i18n/messages/de.js';
import { messagesEn } from '../../src/lib/i18n/messages/en.js';

const delay = (ms) => new Promise((r) => setTimeout(r, ms));

// Records every progress value the splash shows and when the frame replaced it.
function recordStartup() {
  window.__startup = { progress: [], frameAt: null, fullAt: null };
  new MutationObserver(() => {
    const bar = document.querySelector('.splash [role=progressbar]');
    const value = bar && Number(bar.getAttribute('aria-valuenow'));
    const seen = window.__startup.progress;
    if (bar && seen[seen.length - 1] !== value) {
      seen.push(value);
      if (value === 100) window.__startup.fullAt = performance.now();
    }
    if (!window.__startup.frameAt && document.querySelector('.shell')) {
      window.__startup.frameAt = performance.now();
    }
  }).observe(document, { subtree: true, childList: true, attributes: true });
}

const bgOf = (page, selector) =>
  page.$eval(selector, (el) => getComputedStyle(el).backgroundColor);

test('splash counts up to 100 and gives way to the frame 280 ms later', async () => {
  const app = await openApp({
    init: recordStartup,
    commands: {
      load_settings: async () => {
        await delay(300);
        return { dashboardSeeded: true };
      },
    },
  });
  try {
    await app.page.waitForSelector('.splash .tagline');
    // The progress track is exactly as wide as the logo is drawn.
    const [logo, track] = await app.page.$$eval('.splash .logo, .splash .track', (els) =>
      els.map((el) => el.getBoundingClientRect().width),
    );
    assert.ok(logo > 100, `logo ${logo} px wide`);
    assert.equal(track, logo);
    await app.page.waitForSelector('.shell #zr-topbar');
    await app.page.waitForSelector('.shell .bottombar');
    const startup = await app.page.evaluate(() => window.__startup);
    assert.deepEqual(startup.progress.filter((p) => [0, 45, 100].includes(p)), [0, 45, 100]);
    assert.ok(startup.frameAt - startup.fullAt >= 270, `frame after ${startup.frameAt - startup.fullAt} ms`);
    const order = app.calls.map((c) => c.cmd);
    assert.ok(order.indexOf('show_main_window') < order.indexOf('load_settings'));
    assert.ok(order.includes('plugin:window|is_fullscreen'), 'fullscreen state read after showing');
    // The splash has faded out completely.
    await app.page.waitForSelector('.splash', { state: 'detached' });
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('a settings document that cannot be loaded still ends in the frame', async () => {
  const app = await openApp({
    init: recordStartup,
    commands: { load_settings: () => Promise.reject('refusing to read settings.json: broken') },
  });
  try {
    // The start goes on past the refused load, through every step, and the frame follows.
    await app.page.waitForSelector('.shell .bottombar');
    const startup = await app.page.evaluate(() => window.__startup);
    assert.deepEqual(startup.progress.filter((p) => [0, 45, 70, 100].includes(p)), [0, 45, 70, 100]);
    assert.ok('err' in app.callsOf('load_settings')[0].reply);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('the stored look redraws the page in the document theme, mode and language', async () => {
  let releaseLoad;
  const app = await openApp({
    storage: { 'kvr.theme': 'alcudia', 'kvr.mode': 'dark', 'kvr.locale': 'fr' },
    commands: {
      load_settings: () =>
        new Promise((resolve) => {
          releaseLoad = () => resolve({ theme: 'andratx', mode: 'light', language: 'de', dashboardSeeded: true });
        }),
    },
  });
  try {
    const { page } = app;
    await page.waitForSelector('.splash .tagline');
    assert.equal(await page.textContent('.splash .tagline'), messagesFr.splash.tagline);
    const root = () =>
      page.evaluate(() => [document.documentElement.dataset.theme, document.documentElement.dataset.mode, document.documentElement.lang]);
    assert.deepEqual(await root(), ['alcudia', 'dark', 'fr']);
    const darkSplash = await bgOf(page, '.splash');

    await app.waitForCalls(() => typeof releaseLoad === 'function');
    releaseLoad();
    await page.waitForFunction((t) => document.querySelector('.splash .tagline')?.textContent === t, messagesDe.splash.tagline);
    // The palette switches once its sheet has come; until then the page keeps the look it has.
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'andratx');
    assert.deepEqual(await root(), ['andratx', 'light', 'de']);
    assert.notEqual(await bgOf(page, '.splash'), darkSplash, 'the splash recoloured');

    await page.waitForSelector('.shell .bottombar');
    assert.match(await page.textContent('.bottombar'), new RegExp(messagesDe.about.version));
    const stored = await page.evaluate(() => [localStorage.getItem('kvr.theme'), localStorage.getItem('kvr.mode'), localStorage.getItem('kvr.locale')]);
    assert.deepEqual(stored, ['andratx', 'light', 'de']);
    await delay(500);
    assert.equal(app.callsOf('save_settings').length, 0, 'applying the stored look saves nothing');
    await page.waitForSelector('.splash', { state: 'detached' });
    await app.screenshot('frame-light');
  } finally {
    await app.close();
  }
});

test('frame in dark mode', async () => {
  const app = await openApp({
    storage: { 'kvr.theme': 'illetes', 'kvr.mode': 'dark' },
    commands: { load_settings: { theme: 'illetes', mode: 'dark', language: 'en', dashboardSeeded: true } },
    wait: '.shell .bottombar',
  });
  try {
    await app.page.waitForSelector('.splash', { state: 'detached' });
    assert.equal(await app.page.evaluate(() => document.documentElement.dataset.mode), 'dark');
    const bars = await bgOf(app.page, '#zr-topbar');
    const page = await bgOf(app.page, '.shell');
    assert.notEqual(bars, page, 'the bars stand out from the page ground');
    // Dark grounds under light text, as sRGB bytes.
    const painted = (css) =>
      app.page.evaluate((fill) => {
        const c = document.createElement('canvas').getContext('2d');
        c.fillStyle = fill;
        c.fillRect(0, 0, 1, 1);
        return [...c.getImageData(0, 0, 1, 1).data.slice(0, 3)];
      }, css);
    for (const [what, ground] of [['bars', bars], ['page', page]])
      assert.ok(Math.max(...(await painted(ground))) < 64, `the ${what} are painted ${ground}`);
    const title = await app.page.$eval('#zr-topbar .title', (el) => getComputedStyle(el).color);
    assert.ok(Math.min(...(await painted(title))) > 180, `the title is written in ${title}`);
    await app.screenshot('frame-dark');
  } finally {
    await app.close();
  }
});

test('app://flush runs the writers, drains the save chain, then sends flush_complete', async () => {
  const app = await openApp({
    commands: {
      // A first start: the demo wall is seeded, its widget list saved by a 250 ms timer.
      load_settings: {},
      save_settings: async () => {
        await delay(300);
        return null;
      },
    },
  });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'save_settings'));
    await app.send('app://flush', null);
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'flush_complete'), 8000);
    const [complete] = app.callsOf('flush_complete');
    const saves = app.callsOf('save_settings').filter((c) => c.seq < complete.seq);
    assert.ok(saves.length >= 2);
    for (const save of saves) {
      const keys = Object.keys(save.args.settings);
      assert.ok(save.answeredAt !== null && save.answeredAt <= complete.at, `${keys} answered first`);
    }
    // The pending widget list went out through its flush writer, not after the handshake.
    assert.ok(saves.some((c) => 'widgets' in c.args.settings));
    assert.equal(app.callsOf('flush_complete').length, 1);
  } finally {
    await app.close();
  }
});

test('a save that fails at the close asks the user first; closing anyway sends flush_complete', async () => {
  const app = await openApp({
    commands: {
      load_settings: { widgets: { count: 1, items: [{ id: 'w1', kind: 'clock' }] } },
      save_settings: async () => {
        await delay(200);
        throw 'refusing to overwrite settings.json';
      },
      flush_complete: () => Promise.reject('late'),
    },
  });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'save_settings'));
    await app.send('app://flush', null);
    await app.page.waitForSelector('.close-dialog');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'close_dialog' && c.args.open));
    assert.deepEqual(app.callsOf('close_dialog').map((c) => c.args), [{ open: false }, { open: true }]);
    assert.equal(app.callsOf('flush_complete').length, 0);
    await app.page.click('.close-dialog button.danger');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'flush_complete'));
    await app.page.waitForSelector('.close-dialog', { state: 'detached' });
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('fullscreen keys, the menu Escape and the bottom bar', async () => {
  let fullscreen = false;
  const app = await openApp({
    commands: {
      load_settings: { dashboardSeeded: true },
      toggle_fullscreen: () => (fullscreen = !fullscreen),
      'plugin:window|is_fullscreen': () => fullscreen,
    },
    wait: '.shell .bottombar',
  });
  const { page } = app;
  const toggles = () => app.callsOf('toggle_fullscreen').length;
  try {
    await page.keyboard.press('F11');
    await page.waitForSelector('.bottombar', { state: 'detached' });
    assert.ok(await page.$('#zr-topbar.fullscreen'));

    await page.evaluate(() => {
      const input = document.createElement('input');
      input.id = 'probe';
      document.querySelector('.content').appendChild(input);
    });
    await page.focus('#probe');
    await page.keyboard.press('f');
    await delay(100);
    assert.equal(toggles(), 1, '"f" typed into a field does not toggle');

    await page.keyboard.press('Escape'); // Escape in fullscreen leaves it, even from a field
    await page.waitForSelector('.shell .bottombar');
    assert.equal(toggles(), 2);
    await page.keyboard.press('Escape'); // outside fullscreen Escape does nothing here
    await delay(100);
    assert.equal(toggles(), 2);

    await page.keyboard.press('Control+f'); // Ctrl+F toggles from inside a field too
    await page.waitForSelector('.bottombar', { state: 'detached' });
    await app.send('menu://key', 'Escape'); // the View menu's exit item
    await page.waitForSelector('.shell .bottombar');
    await page.click('#zr-topbar'); // focus away from the field
    await page.keyboard.press('Shift+F');
    await app.waitForCalls(() => toggles() === 5);
    assert.equal(fullscreen, true);
  } finally {
    await app.close();
  }
});

test('a side drawer opens at the right edge, keeps the focus and gives it back on Escape', async () => {
  const app = await openApp({
    commands: { load_settings: { dashboardSeeded: true } },
    wait: '.shell .bottombar',
  });
  const { page } = app;
  try {
    // The empty wall's button opens the configuration drawer.
    const opener = page.getByRole('button', { name: messagesEn.config.addWidgets });
    await opener.click();
    const drawer = page.locator('.drawer[role=dialog]');
    await drawer.waitFor();
    await delay(300); // the slide-in
    const box = await drawer.boundingBox();
    assert.equal(Math.round(box.x + box.width), 1280);
    assert.equal(Math.round(box.width), 380, 'the configuration drawer is 380 px wide');
    assert.equal(Math.round(box.height), 800);
    const focusedInside = () => page.evaluate(() => document.querySelector('.drawer').contains(document.activeElement));
    assert.ok(await focusedInside(), 'the drawer takes the focus');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.ok(await focusedInside(), 'Tab stays inside');
    await app.screenshot('drawer-open');
    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached' });
    const label = await page.evaluate(() => document.activeElement?.textContent?.trim());
    assert.equal(label, messagesEn.config.addWidgets);
  } finally {
    await app.close();
  }
});

test('web-page views stay hidden until the splash has faded out', async () => {
  const app = await openApp({
    // Notes, for every widgets command, whether the splash was still on the page.
    init: () => {
      const handler = window.webkit.messageHandlers.velmorant;
      const post = handler.postMessage;
      window.__widgetCalls = [];
      handler.postMessage = (msg) => {
        if (msg.cmd.startsWith('widgets_'))
          window.__widgetCalls.push({ ...msg, splash: Boolean(document.querySelector('.splash')) });
        return post(msg);
      };
    },
    commands: {
      load_settings: {
        dashboardSeeded: true,
        widgets: { count: 1, items: [{ id: 'w1', kind: 'html', url: 'http://127.0.0.1:9/' }] },
      },
    },
  });
  try {
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'widgets_apply' && c.args.views[0]?.visible));
    const calls = await app.page.evaluate(() => window.__widgetCalls);
    const underSplash = calls.filter((c) => c.splash && c.cmd === 'widgets_apply').flatMap((c) => c.args.views);
    assert.ok(underSplash.length > 0, 'the view is placed while the splash fades');
    assert.deepEqual(underSplash.map((v) => v.visible), underSplash.map(() => false));
  } finally {
    await app.close();
  }
});
