// The close handshake in chromium when settings cannot be saved: instead of confirming the flush,
// the frame tells the user what was not saved and why, in the interface language, and waits for
// the choice of closing anyway or keeping the window open. The dialog lies over everything, the
// web pages of the wall hidden under it, a side drawer included.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, settingsFile } from './harness.js';
import { closeDialogText, openConfig } from './ui.js';
import { messagesDe } from '../../src/lib/i18n/messages/de.js';
import { messagesEn } from '../../src/lib/i18n/messages/en.js';

const diskFull =
  'write /home/u/.config/velmorant/settings.json.7.0.tmp: No space left on device (os error 28)';
const items = [
  { id: 'w1', kind: 'clock' },
  { id: 'w2', kind: 'html', url: 'http://127.0.0.1:9/' },
];

/** The frame on a wall with a web page; saves go through until `app.full` is set. */
async function openWall(locale) {
  const file = settingsFile({ dashboardSeeded: true, language: locale, widgets: { count: items.length, items } });
  const app = await openApp({
    storage: { 'kvr.locale': locale },
    commands: {
      ...file.commands,
      save_settings: (args) => {
        if (app.full) throw diskFull;
        return file.commands.save_settings(args);
      },
    },
    wait: '.shell .bottombar',
  });
  await app.page.waitForSelector('.splash', { state: 'detached' });
  app.file = file;
  return app;
}

/** Waits until the last widgets_apply since `since` shows the web page's view as `visible`. */
async function pageVisible(app, visible, since) {
  const last = () =>
    app.callsOf('widgets_apply').filter((c) => c.seq >= since).at(-1)?.args.views.find((v) => v.id === 'w2');
  await app.waitForCalls(() => last()?.visible === visible, 3000).catch(() => {
    assert.fail(`the page's view ${JSON.stringify(last())}, expected visible ${visible}`);
  });
}

const seq = (app) => app.calls.at(-1)?.seq ?? 0;
/** What the page told the core of its close dialog after call `since`. */
const dialogCalls = (app, since) => app.callsOf('close_dialog').filter((c) => c.seq > since).map((c) => c.args);

for (const [locale, m] of [
  ['en', messagesEn],
  ['de', messagesDe],
]) {
  test(`a close while saves fail asks first (${locale}); Escape keeps the window and the drawer open`, async () => {
    const app = await openWall(locale);
    const { page } = app;
    try {
      await pageVisible(app, true, 0);
      assert.deepEqual(dialogCalls(app, 0), [{ open: false }], 'a page just loaded says it shows no close dialog');
      // The disk is full: the look's save fails, and so does its retry at the close.
      app.full = true;
      await page.click(`#zr-topbar [aria-label="${m.topbar.toggleMode}"]`);
      await openConfig(page);
      let since = seq(app);
      await app.send('app://flush', null);
      await page.waitForSelector('.close-dialog');
      assert.deepEqual(await closeDialogText(page), {
        title: m.closing.title,
        lead: m.closing.lead,
        reasons: [{ names: [m.closing.look], why: m.closing.failed.replace('{error}', diskFull) }],
        buttons: [m.closing.keepOpen, m.closing.closeAnyway],
        focused: m.closing.keepOpen,
      });
      await app.waitForCalls(() => dialogCalls(app, since).length === 1);
      assert.deepEqual(dialogCalls(app, since), [{ open: true }]);
      assert.equal(app.callsOf('flush_complete').length, 0, 'the flush is not confirmed');
      // The web page, left of the drawer's strip, is hidden under the dialog.
      await pageVisible(app, false, since);
      await page.waitForFunction(() => document.getAnimations().length === 0);
      await app.screenshot(`close-dialog-${locale}`);

      // Tab stays inside the dialog.
      for (let n = 0; n < 3; n += 1) await page.keyboard.press('Tab');
      assert.ok(await page.evaluate(() => document.querySelector('.close-dialog').contains(document.activeElement)));

      since = seq(app);
      await page.keyboard.press('Escape');
      await page.waitForSelector('.close-dialog', { state: 'detached' });
      await app.waitForCalls(() => dialogCalls(app, since).length === 1);
      assert.deepEqual(dialogCalls(app, since), [{ open: false }]);
      assert.equal(await page.locator('.drawer').count(), 1, 'the drawer beneath stays open');
      assert.equal(app.callsOf('flush_complete').length, 0);
      assert.notEqual(app.file.doc.mode, 'light', 'nothing reached the file');
      // The next close asks again, and closing anyway confirms the flush.
      await app.send('app://flush', null);
      await page.waitForSelector('.close-dialog');
      await page.click('.close-dialog button.danger');
      await app.waitForCalls(() => app.callsOf('flush_complete').length === 1);
      await page.waitForSelector('.close-dialog', { state: 'detached' });
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
}

test('kept open, the change goes in once the disk has room, and the next close needs no answer', async () => {
  const app = await openWall('en');
  const { page } = app;
  try {
    app.full = true;
    await page.click(`#zr-topbar [aria-label="${messagesEn.topbar.toggleMode}"]`);
    await app.send('app://flush', null);
    await page.waitForSelector('.close-dialog');
    await page.click('.close-dialog button:not(.danger)');
    await page.waitForSelector('.close-dialog', { state: 'detached' });
    app.full = false;
    await app.send('app://flush', null);
    await app.waitForCalls(() => app.callsOf('flush_complete').length === 1);
    assert.equal(app.file.doc.mode, 'light');
    assert.equal(await page.locator('.close-dialog').count(), 0);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
