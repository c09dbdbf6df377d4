// The drawers and dialogs of the real program under Xvfb and openbox, worked as a user works them:
// feedback written in the drawer with the keyboard (a bold word, a link through the native prompt)
// and mailed through the core tests' SMTP relay on 127.0.0.1 (Debian's aiosmtpd, implicit TLS, a
// login, an openssl-made authority named in the deployment settings); then every drawer and
// dialog opened through the bars and photographed in dark and in light, each picture taken once
// the screen shows what the page shows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  ROOT, click, colours, launch, pageOrigin, screenPixel, screenshot, screenshotDrawn, startDisplay, visibleWindows, waitFor,
  windowRect, xdotool,
} from './app.js';
import { pageServer, html } from './webhost.js';
import { authority } from './tls.js';

const MAILBOX = 'feedback@velmorant.example';
const RELAY_USER = 'dashboard';
const RELAY_PASSWORD = 'Relay-E2E-4q9w!';

let x;
before(async () => {
  x = await startDisplay({ wm: true });
});
after(() => x.stop());

/** The core tests' SMTP relay on 127.0.0.1 with the certificate made in dir; resolves with {port, mails, stop}. */
async function smtpRelay(dir) {
  const out = join(dir, 'mail');
  mkdirSync(out);
  const script = join(ROOT, 'core/tests/support/smtp_peer.py');
  const child = spawn('/usr/bin/python3', [script, '--cert', join(dir, 'server.pem'), '--key', join(dir, 'server.key'),
    '--user', RELAY_USER, '--password', RELAY_PASSWORD, '--out', out], { stdio: ['pipe', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    child.stdout.once('data', (d) => resolve(Number(String(d).trim())));
    child.once('exit', (code) => reject(new Error(`SMTP relay exited ${code}`)));
  });
  return {
    port,
    // Each accepted mail as Python's email package read it (envelope, headers, parts in Base64).
    mails: () =>
      readdirSync(out)
        .filter((f) => f.endsWith('.json'))
        .sort()
        .map((f) => JSON.parse(readFileSync(join(out, f), 'utf8'))),
    stop: () => child.stdin.end(),
  };
}

async function start(t, options) {
  const app = await launch({ display: x.display, ...options });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'visible window' });
  await waitFor(() => app.eval(`!!document.querySelector('.shell') && !document.querySelector('.splash')`), {
    timeout: 20000,
    what: 'the frame',
  });
  return app;
}

const type = (text) => xdotool(x.display, 'type', '--delay', '20', text);

async function openFromMenu(app, entry) {
  await click(x, app, '#zr-topbar .menu-trigger');
  await click(x, app, `#zr-topbar [data-entry=${entry}]`);
}

/**
 * What the screen must show while the panel `selector` is open: at the page's top left corner the
 * top bar under the dimming backdrop, and just inside a bottom corner of the panel its ground (for
 * a frame, the ground of the document it shows). Colours as the page paints them, positions in
 * CSS pixels of the page.
 */
const expectedLook = (app, selector) =>
  app.eval(`(() => {
    const paint = (...fills) => {
      const c = document.createElement('canvas').getContext('2d');
      for (const f of fills) { c.fillStyle = f; c.fillRect(0, 0, 1, 1); }
      return [...c.getImageData(0, 0, 1, 1).data.slice(0, 3)];
    };
    const ground = (e) => getComputedStyle(e).backgroundColor;
    const panel = document.querySelector(${JSON.stringify(selector)});
    const backdrop = document.querySelectorAll('.backdrop');
    if (!panel || backdrop.length !== 1) return null;
    // Nothing of the backdrop or the panel is still fading or sliding.
    if (document.getAnimations().some((a) => a.effect?.target?.closest?.('.backdrop, .drawer'))) return null;
    const r = panel.getBoundingClientRect();
    let fill = ground(panel);
    let at = { x: r.right - 6, y: r.bottom - 6 };
    if (panel.tagName === 'IFRAME') {
      const doc = panel.contentDocument;
      if (doc?.readyState !== 'complete' || !doc.body) return null;
      fill = [doc.body, doc.documentElement].map(ground).find((c) => c !== 'rgba(0, 0, 0, 0)');
      at = { x: r.left + 6, y: r.bottom - 6 };
      // The frame's document is painted in the live theme, not in its own palette.
      const themed = paint(fill).join() === paint(getComputedStyle(document.documentElement).getPropertyValue('--bg')).join();
      if (!themed) throw new Error('the frame keeps its own colours: ' + fill);
    }
    return {
      rect: { x: r.x, y: r.y, width: r.width, height: r.height },
      dimmed: paint(ground(document.querySelector('#zr-topbar')), ground(backdrop[0])),
      inside: paint(fill),
      at,
    };
  })()`);

const near = (seen, want) => seen.every((v, i) => Math.abs(v - want[i]) <= 3);

/**
 * Screenshots the open panel `selector` as `name`. The software compositor paints behind the page
 * under load, so the picture is taken again until it shows the dimmed bar and the panel's ground
 * where the page has them, and something drawn on the panel.
 */
async function photograph(app, selector, name) {
  const look = await waitFor(() => expectedLook(app, selector), { what: `${selector} open and still`, step: 100 });
  const o = await pageOrigin(x, app);
  const region = {
    x: Math.round(o.x + look.rect.x),
    y: Math.round(o.y + look.rect.y),
    width: Math.round(look.rect.width),
    height: Math.round(look.rect.height),
  };
  let last = '';
  await waitFor(
    () => {
      const file = screenshot(x.display, name);
      const dimmed = screenPixel(file, o.x + 3, o.y + 3);
      const inside = screenPixel(file, Math.round(o.x + look.at.x), Math.round(o.y + look.at.y));
      const drawn = colours(file, region);
      last = `bar ${dimmed} (page ${look.dimmed}), panel ${inside} (page ${look.inside}), ${drawn} colours`;
      return near(dimmed, look.dimmed) && near(inside, look.inside) && drawn > 12;
    },
    { timeout: 15000, step: 250, what: `the screen to show ${name}` },
  ).catch((e) => {
    throw new Error(`${e.message}: ${last}`);
  });
}

/** Waits until the dialog's frame has loaded and carries the live theme in the style element `id`. */
const frameInTheme = (app, id) =>
  waitFor(() => app.eval(`!!document.querySelector('.backdrop iframe')?.contentDocument?.getElementById('${id}')`), {
    what: `the frame painted by ${id}`,
  });

/** Closes the open panel with Escape and waits until nothing of it is left. */
async function escape(app, left = '') {
  xdotool(x.display, 'key', 'Escape');
  await waitFor(
    () => app.eval(`document.querySelectorAll('.backdrop').length === ${left ? 1 : 0} &&
      ${left ? `!!document.querySelector(${JSON.stringify(left)})` : 'true'}`),
    { what: left ? `back to ${left}` : 'the panel closed' },
  );
}

test('feedback written in the drawer reaches the mailbox with the user as Reply-To', async (t) => {
  const home = mkdtempSync(join(tmpdir(), 'velmorant-e2e-feedback-'));
  const tls = authority(home);
  const relay = await smtpRelay(home);
  t.after(() => relay.stop());
  const cfg = join(home, 'deployment.cfg');
  writeFileSync(cfg, `FEEDBACK_MAILBOX=${MAILBOX}\nSMTP_RELAY_HOST=127.0.0.1\nSMTP_RELAY_PORT=${relay.port}\n` +
    `SMTP_USER=${RELAY_USER}\nSMTP_PASSWORD=${RELAY_PASSWORD}\nTLS_CA_FILE=${tls.ca}\n`);
  const consoles = await pageServer(['127.0.0.1'], { '/console': (req, res) => html(res, '<h1>Studio console</h1>') });
  t.after(() => consoles.stop());
  const consoleUrl = `http://127.0.0.1:${consoles.port}/console`;
  const app = await start(t, {
    home,
    settings: {
      dashboardSeeded: true,
      widgets: {
        count: 2,
        items: [
          { id: 'w1', kind: 'clock', title: 'Clock' },
          { id: 'w2', kind: 'html', title: 'Console', url: consoleUrl, xToken: 'wall-token' },
        ],
      },
      dashboardPresets: [{ id: 'p1', name: 'Night', createdAt: '2026-01-01T00:00:00.000Z', layout: null,
        widgets: [{ id: 'w2', kind: 'html', title: 'Console', url: consoleUrl, xToken: 'preset-token' }] }],
    },
    env: { VELMORANT_DEPLOYMENT_CFG: cfg },
  });

  await openFromMenu(app, 'feedback');
  // Under load the page takes the focus and the keys late: each text is typed once its field has
  // the focus, and the next step waits until all of it has arrived.
  const focused = (selector) =>
    waitFor(() => app.eval(`!!document.activeElement?.closest(${JSON.stringify(selector)})`), { what: `${selector} focused` });
  for (const [field, value] of [['name', 'Ann Berg'], ['organization', 'Studio Nord'], ['email', 'ann@studio.example']]) {
    const input = `.drawer input[autocomplete=${field}]`;
    await click(x, app, input);
    await focused(input);
    type(value);
    await waitFor(() => app.eval(`document.querySelector('${input}').value === ${JSON.stringify(value)}`), { what: `${field} typed` });
  }
  const editorHas = (html) =>
    waitFor(() => app.eval(`document.querySelector('.drawer .editor').innerHTML.replaceAll('&nbsp;', ' ').endsWith(${JSON.stringify(html)})`),
      { what: `the editor ending in ${html}` });
  await click(x, app, '.drawer .editor');
  await focused('.drawer .editor');
  type('The ticker ');
  await editorHas('The ticker ');
  await click(x, app, '.drawer .toolbar button[aria-label="Bold"]');
  type('stalls');
  await editorHas('<b>stalls</b>');
  await click(x, app, '.drawer .toolbar button[aria-label="Bold"]');
  type(' after a day on air. Notes: ');
  await editorHas('</b> after a day on air. Notes: ');

  // The link button asks natively; the answer is typed after the offered "https://".
  const main = visibleWindows(x.display)[0];
  await click(x, app, '.drawer .toolbar button[aria-label="Insert link"]');
  const prompt = await waitFor(() => visibleWindows(x.display).find((id) => id !== main), { what: 'the link prompt' });
  // The prompt shows its question, its field and its buttons.
  await screenshotDrawn(x.display, 'drawers-e2e-link-prompt.png', windowRect(x.display, prompt));
  xdotool(x.display, 'windowactivate', '--sync', prompt);
  // Under load the panel takes the keyboard late: nothing is typed before it has it.
  await waitFor(() => xdotool(x.display, 'getactivewindow').trim() === prompt, { what: 'the prompt active' });
  type('127.0.0.1/notes');
  xdotool(x.display, 'key', 'Return');
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the prompt closed' });
  const message = await app.eval(`document.querySelector('.drawer .editor').innerHTML`);
  // The editor keeps a typed blank before a tag as a no-break space.
  assert.equal(message.replaceAll('&nbsp;', ' '),
    'The ticker <b>stalls</b> after a day on air. Notes: <a href="https://127.0.0.1/notes">https://127.0.0.1/notes</a>');

  await click(x, app, '.drawer .actions .send');
  const sent = () => app.eval(`document.querySelector('.drawer .status.ok')?.textContent`);
  await waitFor(async () => (await sent()) === 'Thanks — your feedback was sent.', { timeout: 20000, what: 'the sent state' });
  await photograph(app, '.drawer', 'drawers-e2e-feedback-sent.png');

  const mails = relay.mails();
  assert.equal(mails.length, 1);
  const [mail] = mails;
  assert.equal(mail.mailFrom, MAILBOX);
  assert.deepEqual(mail.rcptTos, [MAILBOX]);
  assert.deepEqual(mail.from, [['Velmorant Dashboard', MAILBOX]]);
  assert.deepEqual(mail.to, [['Velmorant Dashboard', MAILBOX]]);
  assert.deepEqual(mail.replyTo, [['Ann Berg, Studio Nord', 'ann@studio.example']]);
  assert.deepEqual(mail.headers.Subject, ['Velmorant Dashboard: General']);
  assert.deepEqual(mail.defects, []);
  assert.equal(mail.type, 'multipart/mixed');
  assert.deepEqual(mail.parts.map((p) => [p.type, p.charset, p.filename]), [
    ['text/html', 'utf-8', null],
    ['application/json', 'utf-8', 'settings.json'],
  ]);
  const part = (i) => Buffer.from(mail.parts[i].data, 'base64').toString('utf8');
  assert.equal(part(0), message);

  // The attached copy has every token emptied; the file on disk keeps them.
  const attached = JSON.parse(part(1));
  const disk = app.settings();
  const tokens = (doc) => [doc.widgets.items.find((w) => w.id === 'w2').xToken, doc.dashboardPresets[0].widgets[0].xToken];
  assert.deepEqual(tokens(attached), ['', '']);
  assert.deepEqual(tokens(disk), ['wall-token', 'preset-token']);
  const wall = (doc) => doc.widgets.items.map((w) => [w.id, w.kind, w.url ?? '']);
  assert.deepEqual(wall(attached), wall(disk));

  // The form empties itself a moment after the thanks.
  const emptied = `document.querySelector('.drawer input[autocomplete=name]').value === ''
    && !document.querySelector('.drawer .status')`;
  await waitFor(() => app.eval(emptied), { timeout: 8000, what: 'the form emptied' });
});

test('every drawer and dialog opened through the bars shows on the screen, dark and light', async (t) => {
  const app = await start(t, { settings: { dashboardSeeded: true } });
  const drawer = (label) => `.drawer[aria-label="${label}"]`;
  for (const mode of ['dark', 'light']) {
    if ((await app.eval('document.documentElement.dataset.mode')) !== mode) {
      await click(x, app, '#zr-topbar .mode');
      await waitFor(() => app.eval(`document.documentElement.dataset.mode === '${mode}'`), { what: `${mode} mode` });
    }
    const shot = (what) => `drawers-e2e-${what}-${mode}.png`;

    await openFromMenu(app, 'about');
    await photograph(app, drawer('About'), shot('about'));
    const facts = await app.eval(`document.querySelector('${drawer('About')} .facts').textContent`);
    assert.match(facts, /35\.1030[\s\S]*ZARI(-[0-9a-f]{4}){6}/);
    await click(x, app, `${drawer('About')} footer button`, 'Credits');
    await photograph(app, drawer('Credits'), shot('credits'));
    await escape(app, drawer('About'));
    await click(x, app, `${drawer('About')} footer button`, 'EULA');
    await photograph(app, drawer('EULA'), shot('eula'));
    await escape(app, drawer('About'));
    await escape(app);

    await openFromMenu(app, 'manual');
    await frameInTheme(app, 'vl-manual-theme');
    await photograph(app, '.backdrop iframe', shot('manual'));
    await escape(app);

    // The release notes' probe asks a loopback port that nothing answers on, so the built-in copy shows.
    await openFromMenu(app, 'news');
    await frameInTheme(app, 'vl-history-theme');
    assert.equal(await app.eval(`document.querySelector('.backdrop .offline').textContent`), 'No Internet connection.');
    await photograph(app, '.backdrop iframe', shot('news'));
    await escape(app);

    await openFromMenu(app, 'feedback');
    await photograph(app, drawer('Feedback'), shot('feedback'));
    await escape(app);

    await openFromMenu(app, 'config');
    await photograph(app, drawer('Configuration'), shot('config'));
    await escape(app);
  }
  // Nothing reached for a host beyond the machine.
  assert.deepEqual(app.takeOutside(), []);
});
