// A settings file the core cannot read, in chromium: load_settings and save_settings are answered
// by the real core (velmorant-invoke in a private HOME holding that settings.json). The core keeps
// the file and refuses every save; the user is told so once, in the interface language, with why
// and where the file could not be read, and the file stays as it was. An empty file holds nothing
// to keep: the program starts and saves. A number beyond what a double holds is read, and kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { settingsDir } from '../e2e/app.js';
import { runCore } from './core.js';
import { openApp, settingsFile } from './harness.js';
import { shownToasts, toastMark } from './ui.js';
import { messagesDe } from '../../src/lib/i18n/messages/de.js';
import { messagesEn } from '../../src/lib/i18n/messages/en.js';
import { messagesFr } from '../../src/lib/i18n/messages/fr.js';
import { longestRetryMs } from '../../src/lib/settings/store.js';

/** A private HOME whose settings.json holds `bytes`, and the core's two settings commands on it. */
function settingsHome(bytes) {
  const home = mkdtempSync(join(tmpdir(), 'velmorant-settings-file-'));
  const file = join(settingsDir(home), 'settings.json');
  mkdirSync(settingsDir(home), { recursive: true });
  writeFileSync(file, bytes);
  return {
    file,
    commands: {
      load_settings: () => runCore(home, 'load_settings'),
      save_settings: (args) => runCore(home, 'save_settings', args),
    },
  };
}

const deep = Buffer.from(`{"a": ${'['.repeat(300)}${']'.repeat(300)}}`);

test('a settings file the core cannot read is kept, and the user is told once that nothing is saved', async (t) => {
  const cases = [
    ['bad-utf8', 'bytes that are not UTF-8', Buffer.from('{"theme": "soller\xff"}', 'latin1'), 'en',
      'stream did not contain valid UTF-8 at line 1, column 18'],
    ['nul', 'a NUL byte after the document', Buffer.from('{"theme": "soller"}\0{"mode": "light"}'), 'de',
      'parse error at line 1, column 20: syntax error while parsing value - NUL byte'],
    ['deep', 'nesting too deep', deep, 'en',
      'parse error at line 1, column 262: syntax error while parsing value - nested deeper than 256 levels'],
    ['syntax', 'a value missing', Buffer.from('{\n  "theme": "soller",\n  "mode":\n}'), 'fr',
      "parse error at line 4, column 1: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"],
  ];
  for (const [name, what, bytes, locale, why] of cases) {
    await t.test(what, async () => {
      const home = settingsHome(bytes);
      const app = await openApp({ commands: home.commands, storage: { 'kvr.locale': locale }, wait: '.bottombar' });
      const { page } = app;
      const refused = () => app.callsOf('save_settings').filter((c) => c.reply && 'err' in c.reply);
      const messages = { de: messagesDe, en: messagesEn, fr: messagesFr }[locale];
      const text = messages.common.settingsNotSaved.replace('{error}', why);
      try {
        // The start (the demo wall is seeded, as on any first start) met the refusals behind the
        // splash; the frame tells of them once it shows.
        await page.waitForSelector('.toast.error');
        assert.deepEqual(await shownToasts(page), [['error', text]]);
        assert.ok(refused().length >= 1);
        assert.ok(refused()[0].reply.err.startsWith(`settings.json could not be read (${why}) — not overwriting it.`));
        // Two more changes, each saved and refused: the second save leaves only once the first
        // refusal has been taken, and nothing more is said.
        const before = app.callsOf('save_settings').length;
        for (const n of [1, 2]) {
          await page.click('#zr-topbar [aria-label="' + messages.topbar.toggleMode + '"]');
          await app.waitForCalls(() => app.callsOf('save_settings').length >= before + n, 5000);
        }
        await app.waitForCalls(() => refused().length === app.callsOf('save_settings').length, 5000);
        assert.deepEqual(await shownToasts(page), [['error', text]]);
        assert.deepEqual(readFileSync(home.file), bytes, 'the file is kept as it was');

        const [r, g] = await toastMark(app, `settings-file-${name}`);
        assert.ok(r > g + 100, `mark colour ${r},${g}`);
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });
  }

  await t.test('an empty file reads as none: the start saves, and nothing is said', async () => {
    const home = settingsHome(Buffer.alloc(0));
    const app = await openApp({ commands: home.commands, wait: '.bottombar' });
    try {
      await app.waitForCalls(() => {
        const saves = app.callsOf('save_settings');
        return saves.length > 0 && saves.every((c) => c.reply);
      }, 10000);
      assert.deepEqual(app.callsOf('save_settings').map((c) => c.reply), app.callsOf('save_settings').map(() => ({ ok: null })));
      assert.equal(JSON.parse(readFileSync(home.file, 'utf8')).dashboardSeeded, true);
      assert.deepEqual(await shownToasts(app.page), []);
    } finally {
      await app.close();
    }
  });
});

test('a file repaired while its saves were refused is not written over; the close tells what was not saved', async () => {
  const home = settingsHome(Buffer.from('{"theme": "soller",'));
  const app = await openApp({ commands: home.commands, wait: '.bottombar' });
  const { page } = app;
  const m = messagesEn;
  try {
    // The start seeded the factory wall, whose saves were refused: the wall, its widget list,
    // then the preset that follows the list.
    await page.waitForSelector('.toast.error');
    await app.waitForCalls(() => {
      const saves = app.callsOf('save_settings');
      const list = saves.findIndex((c) => 'widgets' in c.args.settings);
      return list >= 0 && saves.slice(list + 1).some((c) => 'dashboardPresets' in c.args.settings && c.reply);
    }, 10000);
    assert.ok(app.callsOf('save_settings').every((c) => 'err' in c.reply));

    // The user repairs the file; the window is closed: the flush writes nothing over it, and the
    // user is told what was not saved and why.
    const repaired = JSON.stringify({
      dashboardSeeded: true,
      mode: 'dark',
      widgets: { count: 1, items: [{ id: 'mine', kind: 'clock', title: 'Mine' }] },
    });
    writeFileSync(home.file, repaired);
    const saves = app.callsOf('save_settings').length;
    await app.send('app://flush', null);
    await page.waitForSelector('.close-dialog');
    assert.equal(readFileSync(home.file, 'utf8'), repaired);
    assert.equal(app.callsOf('save_settings').length, saves, 'the flush sent nothing');
    const [section] = await page.$$eval('.close-dialog section', (all) =>
      all.map((s) => [[...s.querySelectorAll('li')].map((li) => li.textContent), s.querySelector('.why').textContent]),
    );
    assert.deepEqual(section, [[m.closing.widgets, m.closing.layout, m.closing.presets], m.closing.unreadable]);
    await page.waitForFunction(() => document.getAnimations().length === 0);
    await app.screenshot('close-dialog-unreadable');

    // Kept open, a change the user makes now goes into the repaired file beside what it holds.
    await page.keyboard.press('Escape');
    await page.waitForSelector('.close-dialog', { state: 'detached' });
    await page.click(`#zr-topbar [aria-label="${m.topbar.toggleMode}"]`);
    await page.waitForSelector('.toast.success');
    const doc = JSON.parse(readFileSync(home.file, 'utf8'));
    assert.equal(doc.mode, 'light');
    assert.deepEqual(doc.widgets.items.map((w) => w.id), ['mine']);
    assert.equal(doc.dashboardPresets, undefined);
    assert.deepEqual((await shownToasts(page)).at(-1), ['success', m.common.settingsSavedAgain]);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('a number beyond what a double holds is read: the wall shows, and the number is kept through saves', async () => {
  const wall = {
    dashboardSeeded: true,
    mode: 'dark',
    widgets: {
      count: 1,
      items: [{ id: 'w1', kind: 'clock', title: 'Studio clock', clockCity: 'Zurich', clockTimezone: 'Europe/Zurich', clockTimeFormat: 'system' }],
    },
  };
  const text = JSON.stringify(wall, null, 2).replace(/\n}$/, ',\n  "x": 1E400,\n  "y": -1.7976931348623157e309\n}');
  const home = settingsHome(Buffer.from(text));
  const app = await openApp({ commands: home.commands, wait: '.bottombar' });
  const { page } = app;
  try {
    await page.locator('.dv-tab', { hasText: 'Studio clock' }).waitFor();
    const loaded = app.callsOf('load_settings')[0].reply.ok;
    assert.deepEqual([loaded.x, loaded.y, loaded.widgets], [null, null, wall.widgets]);
    await page.click(`#zr-topbar [aria-label="${messagesEn.topbar.toggleMode}"]`);
    await app.waitForCalls(() => {
      const saves = app.callsOf('save_settings');
      return saves.some((c) => c.args.settings.mode === 'light') && saves.every((c) => c.reply);
    }, 5000);
    const saved = readFileSync(home.file, 'utf8');
    assert.match(saved, /\n  "mode": "light",\n/);
    assert.match(saved, /\n  "x": 1E400,\n/);
    assert.match(saved, /\n  "y": -1\.7976931348623157e309\n/);
    // The user's own wall, not the demo wall of a first start.
    const keys = app.callsOf('save_settings').flatMap((c) => Object.keys(c.args.settings));
    assert.ok(!keys.includes('dashboardPresets') && !keys.includes('dashboardSeeded'), keys.join(', '));
    assert.deepEqual(app.callsOf('save_settings').map((c) => c.reply), app.callsOf('save_settings').map(() => ({ ok: null })));
    assert.deepEqual(await shownToasts(page), []);
    await app.screenshot('settings-file-number-beyond-double');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('a save the disk refuses is told once, tried again, and told once it went through', async () => {
  const file = settingsFile({ dashboardSeeded: true, mode: 'dark' });
  const refusal =
    'write /home/u/.config/Brenquista/Velmorant/Dashboard/settings.json.7.0.tmp: No space left on device (os error 28)';
  let full = true;
  const app = await openApp({
    commands: {
      ...file.commands,
      save_settings: (args) => {
        if (full) throw refusal;
        return file.commands.save_settings(args);
      },
    },
    wait: '.bottombar',
  });
  const { page } = app;
  const toggle = `#zr-topbar [aria-label="${messagesEn.topbar.toggleMode}"]`;
  const refused = () => app.callsOf('save_settings').filter((c) => c.reply && 'err' in c.reply).length;
  try {
    await page.click(toggle);
    await page.waitForSelector('.toast.error');
    const told = [['error', messagesEn.common.settingsSaveFailed.replace('{error}', refusal)]];
    assert.deepEqual(await shownToasts(page), told);
    const [r, g] = await toastMark(app, 'settings-save-refused');
    assert.ok(r > g + 100, `mark colour ${r},${g}`);
    const [text, box] = await page.$eval('.toast', (e) => [e.querySelector('.msg'), e].map((el) => el.getBoundingClientRect().right));
    assert.ok(text <= box, `the text ends at ${text}, the toast at ${box}`);
    // The page keeps the change; more changes are refused as well, and nothing more is said.
    await page.click(toggle);
    await page.click(toggle);
    await app.waitForCalls(() => refused() >= 2, 5000);
    assert.deepEqual(await shownToasts(page), told);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.mode), 'light');
    assert.equal(file.doc.mode, 'dark');

    // Room again: the change goes in with the next try, at the latest one retry period later.
    full = false;
    await page.waitForSelector('.toast.success', { timeout: longestRetryMs + 10000 });
    assert.equal(file.doc.mode, 'light');
    assert.deepEqual((await shownToasts(page)).filter(([kind]) => kind === 'success'), [
      ['success', messagesEn.common.settingsSavedAgain],
    ]);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
