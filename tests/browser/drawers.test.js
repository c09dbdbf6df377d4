// The drawers and dialogs in chromium: About with the credits and the licence agreement, the
// release notes online and offline, the user manual in the live theme, the feedback form, and the
// update state at start. The page is the real interface plus handles on the drawer states, the
// look and the update module (tests/browser/wall), since the bars that open them are built
// separately.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from './harness.js';
import { buildWallPage } from './wall/build.js';
import { eulaTexts } from '../../src/lib/eula/index.js';
import { credits } from '../../src/lib/about/credits.js';
import { releaseNotesUrl } from '../../src/lib/about/deployment.js';
import { messagesEn } from '../../src/lib/i18n/messages/en.js';
import { messagesDe } from '../../src/lib/i18n/messages/de.js';

let root;
before(async () => {
  root = await buildWallPage();
});

const delay = (ms) => new Promise((r) => setTimeout(r, ms));
const serial = 'ZARI565d240f5343e625ae579a4d';

async function openDrawers({ commands = {}, look = {}, ...options } = {}) {
  const { theme = 'illetes', mode = 'dark', language = 'en' } = look;
  const app = await openApp({
    root,
    storage: { 'kvr.theme': theme, 'kvr.mode': mode, 'kvr.locale': language },
    commands: {
      load_settings: { dashboardSeeded: true, theme, mode, language },
      machine_serial: serial,
      probe_url: false,
      open_url: null,
      ...commands,
    },
    wait: '.shell .bottombar',
    ...options,
  });
  await app.page.waitForSelector('.splash', { state: 'detached' });
  app.run = (fn, ...args) => app.page.evaluate(([name, a]) => window.__drawers[name](...a), [fn, args]);
  return app;
}

/** Page errors and console errors that point at the interface. */
function faults(app) {
  const consoleErrors = app.console.filter((c) => c.type === 'error' && !c.text.includes('Failed to load resource'));
  return [...app.errors.map(String), ...consoleErrors.map((c) => c.text)];
}

const drawerBox = async (page) => {
  await delay(300); // the slide-in
  return page.locator('.drawer').boundingBox();
};

const rootToken = (page, name) =>
  page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);
const frameToken = (page, name) =>
  page.evaluate((n) => {
    const doc = document.querySelector('iframe')?.contentDocument;
    return doc ? getComputedStyle(doc.documentElement).getPropertyValue(n).trim() : null;
  }, name);
/** Waits until the frame's document carries the page root's current value of `token`. */
const frameFollows = (page, token) =>
  page.waitForFunction((name) => {
    const doc = document.querySelector('iframe')?.contentDocument;
    const value = (el) => getComputedStyle(el).getPropertyValue(name).trim();
    return Boolean(doc?.documentElement) && value(doc.documentElement) === value(document.documentElement);
  }, token);

/** The relative luminance (0 black to 1 white) of the frame body's background, via a canvas. */
const frameGround = (page) =>
  page.evaluate(() => {
    const color = getComputedStyle(document.querySelector('iframe').contentDocument.body).backgroundColor;
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.fillStyle = color;
    ctx.fillRect(0, 0, 1, 1);
    const [r, g, b] = ctx.getImageData(0, 0, 1, 1).data;
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  });

test('About: version, grouped identity, maker site, and the way to credits and licence and back', async () => {
  const app = await openDrawers();
  const { page } = app;
  try {
    await app.run('openAbout');
    const box = await drawerBox(page);
    assert.deepEqual([Math.round(box.width), Math.round(box.x + box.width), Math.round(box.height)], [440, 1280, 800]);
    assert.deepEqual(await page.$$eval('.facts dd', (dd) => dd.map((d) => d.textContent)), [
      '35.1030',
      'ZARI-565d-240f-5343-e625-ae57-9a4d',
    ]);
    assert.equal(await page.getAttribute('.drawer', 'aria-label'), 'About');
    await app.screenshot('about-dark');

    await page.click('.maker');
    await page.getByRole('button', { name: /^Copyright ©/ }).click();
    assert.deepEqual(app.callsOf('open_url').map((c) => c.args), [
      { url: 'https://brenquista.de' },
      { url: 'https://brenquista.de' },
    ]);

    await page.getByRole('button', { name: 'Credits', exact: true }).click();
    await page.locator('.drawer[aria-label="Credits"]').waitFor();
    assert.equal(Math.round((await drawerBox(page)).width), 560);
    assert.deepEqual(await page.$$eval('.entry .name', (n) => n.map((e) => e.textContent)), credits.map((c) => c.name));
    assert.match(await page.textContent('.entry:nth-child(4)'), /drag & drop/);
    await app.screenshot('credits-dark');
    await page.keyboard.press('Escape');
    await page.locator('.drawer[aria-label="About"]').waitFor();
    await page.locator('.drawer[aria-label="Credits"]').waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'EULA', exact: true }).click();
    await page.locator('.drawer[aria-label="EULA"]').waitFor();
    await page.locator('.drawer[aria-label="EULA"] .close').click();
    await page.locator('.drawer[aria-label="About"]').waitFor();

    await app.run('setMode', 'light');
    await delay(100);
    await app.screenshot('about-light');
    await page.getByRole('button', { name: 'Credits', exact: true }).click();
    await page.locator('.drawer[aria-label="Credits"]').waitFor();
    await delay(300);
    await app.screenshot('credits-light');
    await page.keyboard.press('Escape');
    await page.locator('.drawer[aria-label="Credits"]').waitFor({ state: 'detached' });
    await page.click('.backdrop', { position: { x: 20, y: 400 } });
    await page.locator('.drawer').waitFor({ state: 'detached' });
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('an open drawer keeps web pages and toasts off its panel, also while About slides out', async () => {
  // Three columns at 1600 wide: the page in the middle one ends left of About (440 wide) and
  // right of the edge of the credits and the licence (560 wide).
  const items = [
    { id: 'w1', kind: 'clock' },
    { id: 'w2', kind: 'html', url: 'http://127.0.0.1:9/' },
    { id: 'w3', kind: 'clock' },
    { id: 'w4', kind: 'clock' },
    { id: 'w5', kind: 'clock' },
  ];
  const app = await openDrawers({
    viewport: { width: 1600, height: 900 },
    commands: { load_settings: { dashboardSeeded: true, widgets: { count: items.length, items } } },
  });
  const { page } = app;
  const pageVisible = async (expected, since) => {
    const last = () => app.callsOf('widgets_apply').filter((c) => c.seq >= since).at(-1)?.args.views.find((v) => v.id === 'w2');
    await app.waitForCalls(() => last()?.visible === expected, 3000).catch(() => {
      assert.fail(`the page's view ${JSON.stringify(last())}, expected visible ${expected}`);
    });
  };
  const seq = () => app.calls.at(-1)?.seq ?? 0;
  try {
    await pageVisible(true, 0);
    const box = await page.$eval('.html-widget', (el) => el.getBoundingClientRect().right);
    assert.ok(box > 1600 - 560 + 4 && box < 1600 - 440 - 4, `the page's panel ends at ${box}`);
    await app.run('openAbout');
    await delay(400);
    await pageVisible(true, seq());
    for (const [open, label] of [['openCredits', 'Credits'], ['openEula', 'EULA']]) {
      const since = seq();
      await app.run(open);
      await page.locator(`.drawer[aria-label="${label}"]`).waitFor();
      await pageVisible(false, since);
      await delay(400);
      await page.keyboard.press('Escape');
      await page.locator(`.drawer[aria-label="${label}"]`).waitFor({ state: 'detached' });
    }

    // A toast shown while a drawer is open lies under the drawer's backdrop, not over its panel.
    await page.keyboard.press('Escape');
    await page.locator('.drawer').waitFor({ state: 'detached' });
    await app.run('openFeedback');
    await delay(400);
    await app.run('toast', 'The feed could not be loaded', 'error', 10000);
    await page.locator('.toast').waitFor();
    await delay(300);
    const hit = await page.$eval('.toast', (el) => {
      const r = el.getBoundingClientRect();
      return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)?.closest('.drawer, .toast')?.className;
    });
    assert.match(hit ?? '', /drawer/);
    await app.screenshot('feedback-under-toast');
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('About keeps its fallbacks when the identity and the version cannot be had', async () => {
  const app = await openDrawers({
    commands: { machine_serial: () => Promise.reject('bridge down'), app_version: () => Promise.reject('bridge down') },
  });
  try {
    await app.run('openAbout');
    await app.page.locator('.facts').waitFor();
    assert.deepEqual(await app.page.$$eval('.facts dd', (dd) => dd.map((d) => d.textContent)), ['35.1030', '—']);
    assert.equal(app.callsOf('machine_serial').length, 1);
    await app.run('closeAbout');
    await app.run('openAbout');
    assert.equal(app.callsOf('machine_serial').length, 1, 'asked once, when the frame mounted it');
  } finally {
    await app.close();
  }
});

test('the licence agreement follows the interface language while it is open: Italian, then Dutch', async () => {
  const app = await openDrawers({ look: { theme: 'alcudia', mode: 'light', language: 'it' } });
  const { page } = app;
  const shown = () =>
    page.$eval('.agreement', (el) => ({
      intro: [...el.querySelectorAll('.intro')].map((p) => p.textContent),
      titles: [...el.querySelectorAll('h3')].map((h) => h.textContent),
      paragraphs: el.querySelectorAll('p:not(.intro):not(.rights)').length,
      rights: el.querySelector('.rights').textContent,
    }));
  const expected = (id) => ({
    intro: eulaTexts[id].intro,
    titles: eulaTexts[id].sections.map((s) => s.title),
    paragraphs: 21,
    rights: eulaTexts[id].rights,
  });
  try {
    await app.run('openAbout');
    await page.getByRole('button', { name: 'EULA', exact: true }).click();
    await page.locator('.drawer[aria-label="EULA"]').waitFor();
    assert.deepEqual(await shown(), expected('it'));
    assert.equal((await shown()).titles[9], '10. LEGGE APPLICABILE E FORO COMPETENTE');
    await app.screenshot('eula-it-light');
    await app.run('setLocale', 'nl');
    await page.waitForFunction(() => document.querySelector('.agreement h3')?.textContent === '1. ONDERWERP');
    assert.deepEqual(await shown(), expected('nl'));
    await app.run('setMode', 'dark');
    await delay(100);
    await app.screenshot('eula-nl-dark');
  } finally {
    await app.close();
  }
});

test('release notes offline: the built-in copy under the notice, in the live theme, repainted in place', async () => {
  const app = await openDrawers();
  const { page } = app;
  try {
    await app.run('openNews');
    await page.locator('.offline').waitFor();
    assert.equal(await page.textContent('.offline'), 'No Internet connection.');
    assert.deepEqual(app.callsOf('probe_url').map((c) => c.args), [{ url: releaseNotesUrl }]);
    const frame = page.locator('iframe.frame');
    assert.equal(await frame.getAttribute('src'), '/history.html');
    assert.equal(await frame.getAttribute('sandbox'), null);
    assert.equal(await frame.getAttribute('title'), 'News');
    await page.waitForFunction(() => document.querySelector('iframe')?.contentDocument?.getElementById('vl-history-theme'));
    for (const token of ['--accent', '--bg', '--fg', '--border']) {
      assert.equal(await frameToken(page, token), await rootToken(page, token), token);
    }
    assert.equal(
      await page.evaluate(() => document.querySelector('iframe').contentDocument.querySelector('h1').textContent),
      'Velmorant Dashboard — Release notes',
    );
    await app.screenshot('news-offline-dark');

    // A mode and a theme change repaint the same document: no reload, still one style element.
    const darkGround = await frameGround(page);
    assert.ok(darkGround < 0.2, 'dark ground');
    await page.evaluate(() => (document.querySelector('iframe').contentWindow.__kept = true));
    await app.run('setMode', 'light');
    await frameFollows(page, '--bg');
    await app.run('setTheme', 'fornalutx');
    await frameFollows(page, '--accent');
    assert.ok(await frameGround(page) > 0.8, 'light ground');
    assert.deepEqual(
      await page.evaluate(() => {
        const win = document.querySelector('iframe').contentWindow;
        return [win.__kept, win.document.querySelectorAll('style#vl-history-theme').length];
      }),
      [true, 1],
    );
    await app.screenshot('news-offline-light');

    // A click inside the box keeps the dialog; a click on the dark margin closes it.
    await page.click('.box', { position: { x: 300, y: 300 } });
    await page.click('.offline');
    await delay(100);
    assert.ok(await page.$('.box'));
    await page.mouse.click(8, 8);
    await page.locator('.box').waitFor({ state: 'detached' });

    await app.run('openNews');
    await page.waitForFunction(() => document.querySelector('iframe')?.contentDocument?.getElementById('vl-history-theme'));
    assert.equal(await page.evaluate(() => document.querySelector('iframe').contentDocument.querySelectorAll('#vl-history-theme').length), 1);
    assert.equal(app.callsOf('probe_url').length, 2, 'every opening probes again');
    await page.keyboard.press('Escape');
    await page.locator('.box').waitFor({ state: 'detached' });
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('release notes online: the maker page in a sandboxed frame, left in its own colours', async () => {
  const app = await openDrawers({ commands: { probe_url: true } });
  const { page } = app;
  // The maker's server stands in on loopback terms: no request leaves the machine.
  await page.route(releaseNotesUrl, (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>remote</title><body style="background:#fff">Remote notes</body>' }),
  );
  try {
    await app.run('openNews');
    const frame = page.locator('iframe.frame');
    await frame.waitFor();
    assert.equal(await frame.getAttribute('src'), releaseNotesUrl);
    assert.equal(await frame.getAttribute('sandbox'), 'allow-scripts allow-same-origin');
    assert.equal(await page.$('.offline'), null);
    const remote = page.frames().find((f) => f.url() === releaseNotesUrl) ?? (await frame.elementHandle().then((h) => h.contentFrame()));
    await remote.waitForSelector('body');
    assert.equal(await remote.textContent('body'), 'Remote notes');
    assert.equal(await remote.evaluate(() => document.getElementById('vl-history-theme')), null);
    await app.screenshot('news-online');
  } finally {
    await app.close();
  }
});

test('release notes: an answer for an earlier opening never shows; each opening starts empty', async () => {
  const pending = [];
  const app = await openDrawers({ commands: { probe_url: () => new Promise((resolve) => pending.push(resolve)) } });
  const { page } = app;
  const body = () => page.$$eval('.box > :not(.close)', (els) => els.map((e) => e.className));
  try {
    await app.run('openNews');
    await app.waitForCalls(() => pending.length === 1);
    await app.run('closeNews');
    await app.run('openNews');
    await app.waitForCalls(() => pending.length === 2);
    pending[0](true); // the first opening's answer arrives late
    await delay(200);
    assert.deepEqual(await body(), [], 'only the close button while this opening probes');
    pending[1](false);
    await page.locator('.offline').waitFor();

    // Closed while probing: the late answer is kept, and the next opening resets it.
    await app.run('closeNews');
    await app.run('openNews');
    await app.waitForCalls(() => pending.length === 3);
    await app.run('closeNews');
    pending[2](true);
    await delay(100);
    await app.run('openNews');
    await app.waitForCalls(() => pending.length === 4);
    await delay(100);
    assert.deepEqual(await body(), []);
    pending[3](false);
    await page.locator('.offline').waitFor();
  } finally {
    await app.close();
  }
});

test('user manual: in alcudia light it shows light colours and the alcudia accent; mode and language follow', async () => {
  const app = await openDrawers({ look: { theme: 'alcudia', mode: 'light' } });
  const { page } = app;
  const styled = () =>
    page.waitForFunction(() => document.querySelector('iframe')?.contentDocument?.getElementById('vl-manual-theme'));
  try {
    await app.run('openManual');
    await styled();
    const frame = page.locator('iframe');
    assert.equal(await frame.getAttribute('src'), './manual/user_manual_en.html');
    assert.equal(await frame.getAttribute('title'), 'User Manual');
    assert.equal(await page.getAttribute('.backdrop[role=dialog]', 'aria-label'), 'User Manual');
    const accent = await rootToken(page, '--accent');
    assert.equal(await frameToken(page, '--accent'), accent);
    assert.equal(await frameToken(page, '--bg'), await rootToken(page, '--bg'));
    assert.equal(await frameToken(page, '--accent2'), `color-mix(in srgb, ${accent} 72%, #000)`);
    assert.ok(await frameGround(page) > 0.8, 'light ground');
    const css = await page.evaluate(() => document.querySelector('iframe').contentDocument.getElementById('vl-manual-theme').textContent);
    assert.match(css, /scrollbar-width:thin/);
    assert.match(css, /::-webkit-scrollbar\{width:10px;height:10px;\}/);
    await app.screenshot('manual-alcudia-light');

    await page.evaluate(() => (document.querySelector('iframe').contentWindow.__kept = true));
    await app.run('setMode', 'dark');
    await frameFollows(page, '--bg');
    assert.ok(await frameGround(page) < 0.2, 'dark ground');
    assert.equal(await page.evaluate(() => document.querySelector('iframe').contentWindow.__kept), true, 'not reloaded');
    await app.screenshot('manual-alcudia-dark');

    await app.run('setLocale', 'de');
    await page.waitForFunction(() => document.querySelector('iframe').contentDocument?.documentElement?.lang === 'de');
    await styled();
    assert.equal(await frame.getAttribute('src'), './manual/user_manual_de.html');
    assert.equal(await frame.getAttribute('title'), messagesDe.manual.title);

    await page.click('iframe', { position: { x: 400, y: 300 } });
    await delay(100);
    assert.ok(await page.$('iframe'), 'a click inside keeps the dialog');
    await page.mouse.click(8, 400);
    await page.locator('iframe').waitFor({ state: 'detached' });
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('manual and release notes by keyboard: Escape closes from inside the frame; Tab never leaves the dialog', async () => {
  const app = await openDrawers();
  const { page } = app;
  /** Where the focus is: 'close', 'frame', or the tag outside the dialog it escaped to. */
  const where = () =>
    page.evaluate(() => {
      const el = document.activeElement;
      if (el?.matches('.backdrop .close')) return 'close';
      if (el?.matches('.backdrop iframe')) return 'frame';
      return el?.closest('.backdrop') ? 'dialog' : `outside (${el?.tagName})`;
    });
  const inFrame = () => page.evaluate(() => document.querySelector('.backdrop iframe').contentDocument.activeElement?.textContent.trim() ?? '');
  try {
    for (const [open, loaded] of [
      ['openManual', () => page.waitForFunction(() => document.querySelector('iframe')?.contentDocument?.getElementById('vl-manual-theme'))],
      ['openNews', () => page.waitForFunction(() => document.querySelector('iframe')?.contentDocument?.getElementById('vl-history-theme'))],
    ]) {
      await app.run(open);
      await loaded();
      assert.equal(await where(), 'close', open);
      // Forward and back through everything: the focus stays in the dialog and comes round again.
      const seen = [];
      for (let i = 0; i < 40; i += 1) {
        await page.keyboard.press(i % 9 === 8 ? 'Shift+Tab' : 'Tab');
        // The focus may pass outside for a moment on its way back; it must not stay there.
        await page.waitForFunction(() => document.activeElement?.closest('.backdrop'), null, { timeout: 1000 }).catch(() => {});
        seen.push(await where());
      }
      assert.deepEqual(seen.filter((w) => !['close', 'frame'].includes(w)), [], `${open}: ${seen.join(' ')}`);
      assert.ok(seen.lastIndexOf('close') > seen.indexOf('frame'), `${open}: back to the close button after the frame`);
      // Into the frame, then Escape there closes the dialog.
      await page.focus('.backdrop .close');
      await page.keyboard.press('Tab');
      assert.equal(await where(), 'frame');
      if (open === 'openManual') {
        assert.equal(await inFrame(), 'The dashboard', 'the first contents link');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.querySelector('.backdrop iframe').contentWindow.location.hash === '#dashboard');
      }
      await page.keyboard.press('Escape');
      await page.locator('.backdrop').waitFor({ state: 'detached' });
    }
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

// A 2-by-2 PNG picture.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDK+mmyAAAAABJRU5ErkJggg==',
  'base64',
);

async function fillFeedback(page, { name = 'Ann', company = 'Acme', email = 'ann@acme.io', message = 'Hello wall' } = {}) {
  await page.fill('.row:nth-of-type(1) input', name);
  await page.fill('.row:nth-of-type(2) input', company);
  await page.fill('input[type=email]', email);
  await page.click('.editor');
  if (message) await page.keyboard.type(message);
}

test('feedback: toolbar, link prompt and picture, then the exact mail payload and the reset', async () => {
  let release;
  const app = await openDrawers({
    commands: { send_feedback: () => new Promise((resolve) => (release = () => resolve(null))) },
  });
  const { page } = app;
  try {
    await app.run('openFeedback');
    const box = await drawerBox(page);
    assert.deepEqual([Math.round(box.width), Math.round(box.x + box.width)], [480, 1280]);
    assert.deepEqual(
      await page.$$eval('select option', (o) => o.map((e) => [e.value, e.textContent])),
      [
        ['general', 'Velmorant Dashboard: General'],
        ['bug', 'Velmorant Dashboard: Bug report'],
        ['feature', 'Velmorant Dashboard: Feature request'],
        ['question', 'Velmorant Dashboard: Question'],
        ['other', 'Velmorant Dashboard: Other'],
      ],
    );
    await fillFeedback(page, { company: ' Acme ', email: ' ann@acme.io ' });
    await page.selectOption('select', 'bug');

    // Select the last word and make it bold, then a link, both from the toolbar.
    await page.click('.editor');
    await page.keyboard.press('End');
    for (let i = 0; i < 4; i++) await page.keyboard.press('Shift+ArrowLeft');
    await page.getByRole('button', { name: 'Bold' }).click();
    page.once('dialog', async (dialog) => {
      assert.deepEqual([dialog.type(), dialog.message(), dialog.defaultValue()], ['prompt', 'URL:', 'https://']);
      await dialog.accept('https://example.org/wall');
    });
    await page.getByRole('button', { name: 'Insert link' }).click();
    await page.waitForSelector('.editor a[href="https://example.org/wall"]');
    // A cancelled prompt changes nothing.
    page.once('dialog', (dialog) => dialog.dismiss());
    await page.getByRole('button', { name: 'Insert link' }).click();

    await page.keyboard.press('End');
    await page.setInputFiles('.picker', { name: 'shot.png', mimeType: 'image/png', buffer: png });
    await page.waitForSelector('.editor img');
    assert.equal(await page.$eval('.editor img', (img) => img.getAttribute('src')), `data:image/png;base64,${png.toString('base64')}`);
    assert.equal(await page.$eval('.picker', (i) => i.value), '', 'the same file can be chosen again');
    await app.screenshot('feedback-dark');

    const html = await page.$eval('.editor', (e) => e.innerHTML);
    assert.match(html, /<b>.*wall.*<\/b>/);
    await page.getByRole('button', { name: 'Send' }).click();
    await app.waitForCalls(() => app.callsOf('send_feedback').length === 1);
    assert.deepEqual(app.callsOf('send_feedback')[0].args, {
      payload: {
        displayName: 'Ann, Acme',
        fromEmail: 'ann@acme.io',
        subject: 'Velmorant Dashboard: Bug report',
        htmlBody: html,
        attachments: [],
      },
    });
    assert.deepEqual(await page.$$eval('.actions button', (b) => b.map((e) => [e.disabled, e.textContent.trim()])), [
      [true, 'Clear'],
      [true, 'Sending…'],
    ]);
    await page.getByRole('button', { name: 'Sending…' }).click({ force: true });
    release();
    await page.waitForSelector('.status.ok');
    assert.equal(await page.textContent('.status'), messagesEn.feedback.sentMsg);
    assert.equal(app.callsOf('send_feedback').length, 1, 'one send at a time');
    await app.screenshot('feedback-sent');

    // Sending again before the form has emptied itself: the pending reset does not cut into it.
    await page.getByRole('button', { name: 'Send' }).click();
    await app.waitForCalls(() => app.callsOf('send_feedback').length === 2);
    await delay(3300);
    assert.equal(await page.$eval('.send', (b) => [b.disabled, b.textContent.trim()].join(' ')), 'true Sending…');
    assert.equal(await page.inputValue('.row:nth-of-type(1) input'), 'Ann');
    release();
    await page.waitForSelector('.status.ok');

    // The form empties itself 3 s after the success, taking what was typed meanwhile with it.
    await page.fill('.row:nth-of-type(1) input', 'Bob');
    await page.waitForFunction(() => !document.querySelector('.status'), null, { timeout: 4000 });
    assert.deepEqual(
      await page.$$eval('.form input:not(.picker), .form select', (f) => f.map((e) => e.value)),
      ['', '', '', 'general'],
    );
    assert.equal(await page.$eval('.editor', (e) => e.innerHTML), '');
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('feedback by keyboard alone: every toolbar button answers Enter or Space, then Send', async () => {
  const app = await openDrawers({ commands: { send_feedback: null } });
  const { page } = app;
  const focusedLabel = () =>
    page.evaluate(() => (document.activeElement?.matches('.editor') ? 'editor' : document.activeElement?.getAttribute('aria-label')));
  /** From the editor, Shift+Tab back to the toolbar button `label`. */
  const backTo = async (label) => {
    for (let i = 0; i < 8 && (await focusedLabel()) !== label; i += 1) await page.keyboard.press('Shift+Tab');
    assert.equal(await focusedLabel(), label);
  };
  const selectLastWord = async (length) => {
    await page.keyboard.press('End');
    for (let i = 0; i < length; i += 1) await page.keyboard.press('Shift+ArrowLeft');
  };
  // Listening from the start, so that the page's file chooser is caught whenever it opens.
  const chooser = page.waitForEvent('filechooser');
  try {
    await app.run('openFeedback');
    await delay(300);
    for (const text of ['Ann', 'Acme', 'ann@acme.io']) {
      await page.keyboard.press('Tab');
      await page.keyboard.type(text);
    }
    // The category menu, the seven toolbar buttons, then the editor.
    for (let i = 0; i < 9; i += 1) await page.keyboard.press('Tab');
    assert.equal(await focusedLabel(), 'editor');
    await page.keyboard.type('first loud');
    await selectLastWord(4);
    // Each case: the button, the key, and what the editor holds afterwards; the focus is back in it.
    const cases = [
      ['Bold', 'Enter', /<b>loud<\/b>/],
      ['Italic', ' ', /<i>loud<\/i>|<i><b>loud<\/b><\/i>|<b><i>loud<\/i><\/b>/],
      ['Underline', 'Enter', /<u>/],
      ['Bullet list', ' ', /<ul><li>/],
      ['Numbered list', 'Enter', /<ol><li>/],
    ];
    for (const [label, key, holds] of cases) {
      await backTo(label);
      await page.keyboard.press(key);
      assert.equal(await focusedLabel(), 'editor', `${label}: the editor has the focus again`);
      assert.match(await page.$eval('.editor', (e) => e.innerHTML), holds, label);
    }
    page.once('dialog', (dialog) => dialog.accept('https://example.org/wall'));
    await backTo('Insert link');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.editor a[href="https://example.org/wall"]');
    await page.keyboard.press('End');
    await backTo('Insert image');
    await page.keyboard.press(' ');
    await (await chooser).setFiles({ name: 'shot.png', mimeType: 'image/png', buffer: png });
    await page.waitForSelector('.editor img');
    assert.equal(await page.$eval('.editor li', (li) => getComputedStyle(li.parentElement).listStyleType), 'decimal');
    await app.screenshot('feedback-keyboard');
    // On to Send past Clear.
    await page.focus('.editor');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await app.waitForCalls(() => app.callsOf('send_feedback').length === 1);
    const { htmlBody, displayName } = app.callsOf('send_feedback')[0].args.payload;
    assert.equal(displayName, 'Ann, Acme');
    for (const part of ['<b', '<i>', '<u>', '<ol><li>', '<a href="https://example.org/wall">', '<img src="data:image/png;base64,']) {
      assert.ok(htmlBody.includes(part), `${part} in ${htmlBody}`);
    }
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('feedback: the form refuses what is missing, keeps its fields across openings and shows a failed send', async () => {
  let refuse = "Invalid e-mail address: 'a..b@x.y'";
  const app = await openDrawers({ commands: { send_feedback: () => Promise.reject(refuse) } });
  const { page } = app;
  const status = async () => (await page.$('.status')) && page.textContent('.status');
  const send = () => page.getByRole('button', { name: 'Send' }).click();
  try {
    await app.run('openFeedback');
    await page.locator('.editor').waitFor();
    const cases = [
      [{ name: '' }, messagesEn.feedback.invalidMsg],
      [{ email: '' }, messagesEn.feedback.invalidMsg],
      [{ message: '' }, messagesEn.feedback.invalidMsg],
      [{ email: 'ann@acme' }, messagesEn.feedback.invalidEmailMsg],
      [{ email: 'ann@x@acme.io' }, messagesEn.feedback.invalidEmailMsg],
    ];
    for (const [form, message] of cases) {
      await page.getByRole('button', { name: 'Clear' }).click();
      await fillFeedback(page, form);
      await send();
      assert.equal(await status(), message, JSON.stringify(form));
    }
    assert.equal(app.callsOf('send_feedback').length, 0, 'form errors never reach the core');
    await app.screenshot('feedback-invalid');
    await page.type('input[type=email]', 'x');
    assert.equal(await status(), null, 'typing in the address clears the warning');

    // A message of only a picture counts as empty; typing in the editor clears that warning.
    await page.getByRole('button', { name: 'Clear' }).click();
    await fillFeedback(page, { message: '' });
    await page.setInputFiles('.picker', { name: 'shot.png', mimeType: 'image/png', buffer: png });
    await page.waitForSelector('.editor img');
    await send();
    assert.equal(await status(), messagesEn.feedback.invalidMsg);
    await page.click('.editor');
    await page.keyboard.type('Look');
    assert.equal(await status(), null);

    await send();
    await page.waitForSelector('.status.fail');
    assert.equal(await status(), `Send failed: ${refuse}`);
    assert.equal(await page.$eval('.editor', (e) => e.textContent), 'Look', 'the form keeps its content');
    await app.screenshot('feedback-failed');

    // Closing keeps the fields and the status; the editor starts empty on every opening.
    await page.keyboard.press('Escape');
    await page.locator('.drawer').waitFor({ state: 'detached' });
    await app.run('setLocale', 'de');
    await app.run('openFeedback');
    await page.locator('.editor').waitFor();
    assert.deepEqual(await page.$$eval('.form input:not(.picker)', (f) => f.map((e) => e.value)), ['Ann', 'Acme', 'ann@acme.io']);
    assert.equal(await page.$eval('.editor', (e) => e.innerHTML), '');
    assert.equal(await status(), messagesDe.feedback.sendFailedMsg.replace('{error}', refuse), 'the status is kept too');
    await page.selectOption('select', 'bug');
    await page.click('.editor');
    await page.keyboard.type('Hallo');
    refuse = 'login denied';
    await send();
    await page.waitForSelector('.status.fail');
    assert.equal(app.callsOf('send_feedback').at(-1).args.payload.subject, `Velmorant Dashboard: ${messagesDe.feedback.subjectBug}`);
    await app.run('setMode', 'light');
    await delay(100);
    await app.screenshot('feedback-de-light');
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('the splash waits for the update check, and for no longer than 5 seconds', async () => {
  let answerAt = 0;
  const slow = await openApp({
    root,
    commands: {
      load_settings: { dashboardSeeded: true },
      check_update: async () => {
        await delay(1200);
        answerAt = Date.now();
        return { available: true, current: '35.1030', latest: '35.10.31', url: 'https://u.test/a.deb', sha256: 'ab' };
      },
    },
  });
  try {
    await slow.page.waitForSelector('.shell');
    assert.ok(answerAt > 0 && Date.now() - answerAt >= 250, 'the frame came after the answer and the hold');
    assert.equal(await slow.page.evaluate(() => window.__drawers.updateState.state), 'available');
  } finally {
    await slow.close();
  }

  // A check that never answers, timed on the page's own clock: the page notes when it asked.
  const silent = await openApp({
    root,
    clock: true,
    init: () => {
      const handler = window.webkit.messageHandlers.velmorant;
      const post = handler.postMessage;
      handler.postMessage = (msg) => {
        if (msg.cmd === 'check_update') window.__askedAt = Date.now();
        return post(msg);
      };
    },
    commands: { load_settings: { dashboardSeeded: true }, check_update: () => new Promise(() => {}) },
  });
  try {
    await silent.waitForCalls(() => silent.callsOf('check_update').length === 1);
    const { asked, now } = await silent.page.evaluate(() => ({ asked: window.__askedAt, now: Date.now() }));
    await silent.page.clock.pauseAt(now + 50);
    // Just before 5 seconds: still the splash; 5 seconds and the splash's 280 ms later: the frame.
    await silent.page.clock.runFor(4950 - (now + 50 - asked));
    assert.equal(await silent.page.$('.shell'), null, 'no frame before 5 seconds');
    await silent.page.clock.runFor(400);
    await silent.page.waitForSelector('.shell', { timeout: 5000 });
    assert.equal(await silent.page.evaluate(() => window.__drawers.updateState.state), 'checking');
  } finally {
    await silent.close();
  }
});

test('a manual check that finds an update downloads it and shows the toasts', async () => {
  let failDownload;
  const app = await openDrawers({
    commands: {
      check_update: { available: true, current: '35.1030', latest: '35.10.31', url: 'https://u.test/a.deb', sha256: 'AB' },
      run_update: () => new Promise((resolve, reject) => (failDownload = reject)),
    },
  });
  const { page } = app;
  try {
    assert.equal(await page.evaluate(() => window.__drawers.updateState.state), 'available');
    const done = app.run('checkForUpdate', true);
    await page.waitForSelector('.toast.info');
    assert.deepEqual(app.callsOf('run_update').map((c) => c.args), [{ url: 'https://u.test/a.deb', sha256: 'AB' }]);
    failDownload('checksum mismatch: expected AB, got 00');
    await done;
    await page.waitForSelector('.toast.error');
    assert.deepEqual(await page.$$eval('.toast', (t) => t.map((e) => e.textContent.trim())), [
      messagesEn.update.downloadingToast,
      messagesEn.update.downloadFailedToast,
    ]);
    assert.equal(await page.evaluate(() => window.__drawers.updateState.state), 'available');
    await delay(250);
    await app.screenshot('update-toasts');
  } finally {
    await app.close();
  }
});

test('a web page comes back only once the drawer or dialog over it has slid or faded out', async () => {
  const items = [{ id: 'w1', kind: 'html', url: 'http://127.0.0.1:9/' }];
  const app = await openDrawers({
    commands: { load_settings: { dashboardSeeded: true, widgets: { count: 1, items } } },
    // Each placement the page sends, with whether a drawer or dialog was still on the page then.
    init: () => {
      window.__placements = [];
      const handler = window.webkit.messageHandlers.velmorant;
      const post = handler.postMessage;
      handler.postMessage = (msg) => {
        if (msg.cmd === 'widgets_apply') {
          window.__placements.push({ shown: msg.args.views.some((v) => v.visible), covering: !!document.querySelector('.drawer, .backdrop') });
        }
        return post(msg);
      };
    },
  });
  const { page } = app;
  const placements = () => page.evaluate(() => window.__placements.splice(0));
  const shownAgain = () => page.waitForFunction(() => window.__placements.some((p) => p.shown));
  try {
    await shownAgain();
    for (const [open, close, selector] of [
      ['openAbout', 'closeAbout', '.drawer'],
      ['openFeedback', 'closeFeedback', '.drawer'],
      ['openManual', 'closeManual', '.backdrop'],
    ]) {
      await app.run(open);
      await page.locator(selector).waitFor();
      await page.waitForFunction(() => document.getAnimations().length === 0);
      await placements();
      await app.run(close);
      await page.locator(selector).waitFor({ state: 'detached' });
      await shownAgain();
      const seen = await placements();
      assert.deepEqual(seen.filter((p) => p.shown && p.covering), [], `${open}: the page shown while the drawer went out`);
    }
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});
