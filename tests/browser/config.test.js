// The configuration drawer in chromium: the form of every widget kind on its working copy, the
// edge cases of addresses, states and couplings, and the layout and system tabs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, settingsFile } from './harness.js';
import { buildWallPage } from './wall/build.js';
import { openConfig, closeDrawer, showTab, entry, openEntry, saveEntry, presetMenuEntry } from './ui.js';
import { builtInNewsFeeds } from '../../src/lib/widgetModel/builtInNewsFeeds.js';

const delay = (ms) => new Promise((r) => setTimeout(r, ms));
const stored = (file, id) => file.doc.widgets?.items?.find((w) => w.id === id);

/** Every row of the open entry's body: label, kind of control and what it shows. */
function describeOpenEntry(page) {
  return page.$$eval('.cfg-entry.open .cfg-entry-body :is(.cfg-row, .cfg-file)', (rows) =>
    rows.map((row) => {
      if (row.classList.contains('cfg-file')) {
        return [row.querySelector('.cfg-file-label').textContent.trim(), 'path', row.querySelector('.cfg-path').textContent.trim()];
      }
      const label = row.querySelector('.cfg-label').textContent.trim();
      const segments = row.querySelector('.cfg-segments');
      if (segments) return [label, 'segments', segments.querySelector('.active')?.textContent.trim()];
      const control = row.querySelector('input, select, textarea');
      if (!control) return [label, 'badge', row.querySelector('.cfg-badge').textContent.trim()];
      if (control.type === 'range') {
        return [label, 'range', control.value, control.min, control.max, control.step, row.querySelector('output').textContent];
      }
      if (control.type === 'checkbox') return [label, control.getAttribute('role') ?? 'checkbox', control.checked];
      const kind = control.tagName === 'INPUT' ? control.type : control.tagName.toLowerCase();
      return control.disabled ? [label, kind, control.value, 'disabled'] : [label, kind, control.value];
    }),
  );
}

async function setRange(locator, value) {
  await locator.evaluate((el, v) => {
    el.value = String(v);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }, value);
}

/** One edit through the form, as a user makes it. */
async function act(page, [how, label, arg]) {
  const body = page.locator('.cfg-entry.open .cfg-entry-body');
  if (how === 'fill') await body.getByLabel(label, { exact: true }).fill(arg);
  if (how === 'range') await setRange(body.getByLabel(label, { exact: true }), arg);
  if (how === 'select') await body.getByLabel(label, { exact: true }).selectOption(arg);
  if (how === 'uncheck') await body.getByLabel(label, { exact: true }).uncheck();
  if (how === 'segment') await body.locator('.cfg-row', { hasText: label }).getByRole('button', { name: arg, exact: true }).click();
  if (how === 'button') await body.getByRole('button', { name: label }).click();
}

const head = (kind, n) => [['Kind', 'badge', kind], ['Title', 'text', '']];
const sizes = [['Title size', 'segments', 'M'], ['Lead size', 'segments', 'M']];
const noTranslation = ['Translation', 'select', 'none', 'disabled'];

// kind, id, the form of a new widget, one edit, the field it sets and the value stored by Save.
const forms = [
  ['html', 'w1', [...head('HTML'), ['URL', 'url', ''], ['X-Token', 'password', ''],
    ['Zoom', 'range', '1', '0.25', '5', '0.05', '100%'], ['Hide cookie banners', 'switch', false],
    ['Auto-reload page', 'switch', false]],
  ['fill', 'URL', 'example.org/page'], 'url', 'https://example.org/page'],
  ['rss', 'w2', [...head('RSS'), ['RSS Feed URL', 'url', ''], ['Slide Interval', 'range', '8', '3', '60', '1', '8s'],
    ['Auto-reload RSS feed', 'switch', false], ['Picture', 'segments', 'Background'], ...sizes, noTranslation],
  ['range', 'Slide Interval', 12], 'intervalSeconds', 12],
  ['video', 'w3', [...head('VIDEO'), ['Video Stream URL', 'url', ''], ['Mute Audio', 'checkbox', true],
    ['Autoplay', 'checkbox', true], ['Loop Video', 'checkbox', true]],
  ['uncheck', 'Mute Audio'], 'muted', false],
  ['weather', 'w4', [...head('WEATHER'), ['City', 'text', 'Bern'], ['Update interval (hours)', 'range', '1', '1', '24', '1', '1h'],
    ['Unit', 'select', 'celsius']],
  ['select', 'Unit', 'fahrenheit'], 'tempUnit', 'fahrenheit'],
  ['news', 'w5', [...head('NEWS'), ['News feeds (max. 10, separated by ;)', 'textarea', builtInNewsFeeds],
    ['Items', 'range', '20', '10', '100', '5', '20'], ['Update interval (minutes)', 'range', '30', '5', '120', '5', '30m'],
    ...sizes, noTranslation, ['Auto-scroll', 'switch', false]],
  ['range', 'Number of items', 50], 'newsCount', 50],
  ['clock', 'w6', [...head('CLOCK'), ['City', 'text', 'Zurich'], ['Time zone', 'select', 'Europe/Zurich'],
    ['Time format', 'select', 'system']],
  ['select', 'Time format', 'app'], 'clockTimeFormat', 'app'],
  ['levelmeter', 'w7', [...head('LEVELMETER'), ['Sound card', 'select', '']],
  ['select', 'Sound card', 'USB Mic'], 'audioDeviceId', 'USB Mic'],
  ['notes', 'w8', [...head('NOTES'), ['HTML file', 'path', 'No file chosen']],
  ['button', 'Choose file…'], 'notesPath', '/home/studio/notes.html'],
  ['file', 'w9', [...head('FILE'), ['File', 'path', 'No file chosen'], ['Auto reload', 'switch', true],
    ['Timed reload', 'select', '0'], ['Text size', 'segments', 'XS'], ['Show watching badge', 'switch', false]],
  ['segment', 'Text size', 'L'], 'fileTextSize', 'large'],
];

test('the nine forms: labels, defaults, ranges and the field each sets, saved only by Save', async () => {
  const file = settingsFile({ dashboardSeeded: true });
  const app = await openApp({
    commands: {
      ...file.commands,
      list_audio_inputs: [{ name: 'Built-in Microphone', default: true }, { name: 'USB Mic', default: false }],
      notes_pick_file: '/home/studio/notes.html',
    },
    wait: '.dashboard-dock',
  });
  const { page } = app;
  try {
    await openConfig(page);
    for (const [kind] of forms) await page.click(`.cfg-add[data-kind=${kind}]`);
    await app.waitForCalls(() => stored(file, 'w9'));
    for (const [kind, id, rows, edit, field, value] of forms) {
      await openEntry(page, id);
      assert.deepEqual(await describeOpenEntry(page), rows, kind);
      const before = stored(file, id)[field];
      await act(page, edit);
      await closeDrawer(page);
      await delay(300);
      assert.deepEqual(stored(file, id)[field], before, `${kind}: nothing saved before Save`);
      await openConfig(page);
      assert.equal(await entry(page, id).getAttribute('class').then((c) => c.includes('open')), true, kind);
      assert.equal(await entry(page, id).locator('.cfg-save.dirty').count(), 1, `${kind}: Save marked`);
      await saveEntry(page, id);
      await app.waitForCalls(() => stored(file, id)[field] === value, 3000).catch(() => {
        assert.fail(`${kind}: ${field} is ${JSON.stringify(stored(file, id)[field])} after Save`);
      });
      assert.equal(await entry(page, id).locator('.cfg-save.dirty').count(), 0);
    }
    assert.equal(stored(file, 'w7').audioSource, 'live');
    await openEntry(page, 'w1');
    await app.screenshot('config-widgets');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('addresses, state words, Save without edits, the trash and a full wall', async () => {
  const file = settingsFile({
    dashboardSeeded: true,
    widgets: {
      items: [
        { id: 'w1', kind: 'html', url: '' },
        { id: 'w2', kind: 'video', url: '' },
        { id: 'w3', kind: 'rss', url: 'https://feed.example/rss' },
        { id: 'w4', kind: 'clock' },
      ],
    },
  });
  const app = await openApp({ commands: file.commands, wait: '.dashboard-dock' });
  const { page } = app;
  const states = () => page.$$eval('.cfg-state', (els) => els.map((e) => e.textContent));
  try {
    await openConfig(page);
    assert.deepEqual(await states(), ['Not set', 'Not set', 'Configured', 'Configured']);

    const cases = [
      ['w1', 'URL', '  example.org ', 'https://example.org'],
      ['w1', 'URL', 'ftp://files.example', 'ftp://files.example'],
      ['w2', 'Video Stream URL', 'rtsp://cam.local:554/live', 'rtsp://cam.local:554/live'],
      ['w3', 'RSS Feed URL', '   ', ''],
      ['w2', 'Video Stream URL', 'http://127.0.0.1:9/cam', 'http://127.0.0.1:9/cam'],
    ];
    for (const [id, label, typed, kept] of cases) {
      await openEntry(page, id);
      await entry(page, id).getByLabel(label, { exact: true }).fill(typed);
      await saveEntry(page, id);
      await app.waitForCalls(() => stored(file, id)?.url === kept, 3000);
    }
    assert.deepEqual(await states(), ['Invalid', 'Configured', 'Not set', 'Configured']);
    await openEntry(page, 'w1');
    const body = entry(page, 'w1');
    assert.equal(await body.getByRole('button', { name: 'Reload' }).isDisabled(), true);
    assert.match(await body.textContent(), /Only http:\/\/ and https:\/\/ addresses can be shown\./);

    // The access token: typed into a password field, stored, and shown nowhere else.
    await entry(page, 'w1').getByLabel('X-Token', { exact: true }).fill('sekret-7731');
    await saveEntry(page, 'w1');
    await app.waitForCalls(() => stored(file, 'w1')?.xToken === 'sekret-7731', 3000);
    assert.equal(await page.evaluate(() => document.body.innerText.includes('sekret-7731')), false);
    assert.equal(await page.evaluate(() => document.title.includes('sekret')), false);
    assert.equal(app.console.some((c) => c.text.includes('sekret-7731')), false);

    // Save without an edit: the saved state for two seconds (timed on the page's clock, which
    // moves only when the test moves it), and no save of the list.
    await openEntry(page, 'w4');
    const since = app.calls.length;
    await page.clock.install();
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 500);
    const saveButton = '.cfg-entry[data-widget=w4] .cfg-save';
    const savedShown = () => page.$eval(saveButton, (button) => button.classList.contains('saved'));
    await page.$eval(saveButton, (button) => button.click());
    assert.equal(await savedShown(), true, 'the saved state at once');
    await page.clock.runFor(1950);
    assert.equal(await savedShown(), true, 'the saved state before two seconds');
    await page.clock.runFor(100);
    assert.equal(await savedShown(), false, 'the saved state over after two seconds');
    await page.clock.resume();
    assert.equal(await entry(page, 'w4').locator('.cfg-save').textContent(), 'Save');
    assert.equal(app.callsOf('save_settings').filter((c) => c.seq >= since && 'widgets' in c.args.settings).length, 0);

    // The trash removes without opening or closing; the head opens with Enter and Space.
    await entry(page, 'w3').locator('.cfg-trash').click();
    await page.waitForSelector('.cfg-entry[data-widget=w3]', { state: 'detached' });
    assert.equal(await entry(page, 'w4').locator('.cfg-entry-head').getAttribute('aria-expanded'), 'true');
    await entry(page, 'w2').locator('.cfg-entry-head').focus();
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.$$eval('.cfg-entry.open', (els) => els.map((e) => e.dataset.widget)), ['w2']);
    await page.keyboard.press(' ');
    assert.equal(await page.locator('.cfg-entry.open').count(), 0);
    assert.match(await page.textContent('.cfg-section:nth-of-type(2) h3'), /^Widgets \(3\)$/);

    // Up to 32, then the add buttons do nothing.
    for (let n = 3; n < 33; n += 1) await page.click('.cfg-add[data-kind=clock]');
    assert.equal(await page.locator('.cfg-entry').count(), 32);
    assert.match(await page.textContent('.cfg-section:nth-of-type(2) h3'), /\(32\)/);
    // Adding a web page opens its entry ready for an address; a weather widget without a copy.
    await removeLast(page);
    await page.click('.cfg-add[data-kind=html]');
    const added = page.locator('.cfg-entry.open');
    assert.equal(await added.getByLabel('URL', { exact: true }).count(), 1);
    assert.equal(await added.locator('.cfg-save.dirty').count(), 0);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('an unsaved edit stays with its wall: applying a preset or a new empty screen drops it', async () => {
  const tokyo = { id: 'w1', kind: 'weather', title: '', url: '', city: 'Tokyo', updateHours: 1, tempUnit: 'celsius' };
  const file = settingsFile({
    dashboardSeeded: true,
    dashboardPresets: [{ id: 'pA', name: 'A', createdAt: '2024-01-01T00:00:00.000Z', widgets: [tokyo], layout: null }],
  });
  const app = await openApp({ commands: file.commands, wait: '.dashboard-dock' });
  const { page } = app;
  const city = () => entry(page, 'w1').getByLabel('City', { exact: true });
  const typeUnsaved = async (text) => {
    await openConfig(page);
    await openEntry(page, 'w1');
    await city().fill(text);
    await closeDrawer(page);
  };
  try {
    // A weather w1 on the empty wall, typed into but not saved; then the wall is replaced.
    await openConfig(page);
    await page.click('.cfg-add[data-kind=weather]');
    await closeDrawer(page);
    const replacements = [
      ['apply preset A', 'Paris', () => presetMenuEntry(page, 'A'), null, 'Tokyo'],
      ['new empty screen', 'Lima', () => presetMenuEntry(page, 'New Empty Screen'), 'weather', 'Bern'],
    ];
    for (const [name, typed, replace, addKind, shown] of replacements) {
      await typeUnsaved(typed);
      await replace();
      await openConfig(page);
      if (addKind) await page.click(`.cfg-add[data-kind=${addKind}]`);
      await openEntry(page, 'w1');
      assert.equal(await city().inputValue(), shown, name);
      assert.equal(await entry(page, 'w1').locator('.cfg-save.dirty').count(), 0, `${name}: Save not marked`);
      await saveEntry(page, 'w1');
      await closeDrawer(page);
    }
    // Saves still go through afterwards, and the abandoned texts never reached the settings file.
    await presetMenuEntry(page, 'A');
    await typeUnsaved('Osaka');
    await openConfig(page);
    await openEntry(page, 'w1');
    await saveEntry(page, 'w1');
    await app.waitForCalls(() => file.doc.dashboardPresets[0].widgets[0]?.city === 'Osaka', 3000);
    const written = JSON.stringify(app.callsOf('save_settings').map((c) => c.args));
    assert.equal(written.includes('Paris') || written.includes('Lima'), false, 'an abandoned edit was saved');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('the tab strip answers the arrow keys, Home and End; Tab goes on into the tab shown', async () => {
  const app = await openApp({ commands: settingsFile({ dashboardSeeded: true }).commands, wait: '.dashboard-dock' });
  const { page } = app;
  const state = () =>
    page.evaluate(() => [
      document.activeElement.getAttribute('role') === 'tab' ? document.activeElement.textContent : null,
      document.querySelector('[role=tab][aria-selected=true]').textContent,
      [...document.querySelectorAll('[role=tab]')].map((t) => t.tabIndex).join(''),
    ]);
  try {
    await openConfig(page);
    await page.getByRole('tab', { name: 'Widgets' }).focus();
    const keys = [
      ['ArrowRight', 'Layout', '-10-1-1'],
      ['ArrowRight', 'Ticker', '-1-10-1'],
      ['ArrowRight', 'System', '-1-1-10'],
      ['ArrowRight', 'Widgets', '0-1-1-1'],
      ['ArrowLeft', 'System', '-1-1-10'],
      ['ArrowLeft', 'Ticker', '-1-10-1'],
      ['Home', 'Widgets', '0-1-1-1'],
      ['End', 'System', '-1-1-10'],
    ];
    for (const [key, tab, order] of keys) {
      await page.keyboard.press(key);
      assert.deepEqual(await state(), [tab, tab, order], key);
    }
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => !!document.activeElement.closest('[role=tabpanel]')), true, 'Tab leaves the strip');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('every form label stays inside its column in all seven languages', async () => {
  const kinds = ['html', 'rss', 'video', 'weather', 'news', 'clock', 'levelmeter', 'notes', 'file'];
  const items = kinds.map((kind, i) => ({ id: `w${i + 1}`, kind }));
  const found = [];
  for (const language of ['en', 'de', 'es', 'fr', 'it', 'nl', 'pt']) {
    const file = settingsFile({ dashboardSeeded: true, language, widgets: { items } });
    const app = await openApp({ commands: file.commands, storage: { 'kvr.locale': language }, wait: '.dashboard-dock' });
    const { page } = app;
    try {
      await openConfig(page);
      for (const { id, kind } of items) {
        await openEntry(page, id);
        const faults = await page.$$eval('.cfg-entry.open .cfg-row', (rows) =>
          rows.flatMap((row) => {
            const label = row.querySelector('.cfg-label');
            const control = row.querySelector('.cfg-control, .cfg-switch, input, select');
            if (!label || !control) return [];
            const l = label.getBoundingClientRect();
            const c = control.getBoundingClientRect();
            const text = label.textContent.trim();
            if (label.scrollWidth > label.clientWidth + 1) return [`${text}: ${label.scrollWidth} px in ${label.clientWidth}`];
            return l.right > c.left + 0.5 ? [`${text} runs under its control`] : [];
          }),
        );
        for (const f of faults) found.push(`${language} ${kind}: ${f}`);
      }
      if (language === 'de') {
        await openEntry(page, 'w4');
        await app.screenshot('config-weather-de');
      }
    } finally {
      await app.close();
    }
  }
  assert.deepEqual(found, []);
});

test('a stored sound card or time zone that the list does not hold shows as itself, marked not available', async () => {
  const file = settingsFile({
    dashboardSeeded: true,
    widgets: {
      items: [
        { id: 'w1', kind: 'levelmeter', audioDeviceId: 'USB Mic', audioSource: 'live' },
        { id: 'w2', kind: 'clock', clockCity: 'Mumbai', clockTimezone: 'Asia/Kolkata' },
      ],
    },
  });
  const app = await openApp({
    commands: { ...file.commands, list_audio_inputs: [{ name: 'Built-in Microphone', default: true }] },
    wait: '.dashboard-dock',
  });
  const { page } = app;
  const shown = (id, label) =>
    entry(page, id).getByLabel(label, { exact: true }).evaluate((select) => [select.value, select.selectedOptions[0]?.textContent]);
  try {
    await openConfig(page);
    for (const [id, label, kept, field] of [
      ['w1', 'Sound card', 'USB Mic', 'audioDeviceId'],
      ['w2', 'Time zone', 'Asia/Kolkata', 'clockTimezone'],
    ]) {
      await openEntry(page, id);
      assert.deepEqual(await shown(id, label), [kept, `${kept} (not available)`], label);
      // Saving another edit keeps the stored value.
      await entry(page, id).getByLabel('Title', { exact: true }).fill('Studio');
      await saveEntry(page, id);
      await app.waitForCalls(() => stored(file, id)?.title === 'Studio', 3000);
      assert.equal(stored(file, id)[field], kept);
    }
    // The choices that are there stay as they were, and one of them can still be chosen.
    await openEntry(page, 'w1');
    assert.deepEqual(
      await entry(page, 'w1').getByLabel('Sound card', { exact: true }).evaluate((s) => [...s.options].map((o) => o.textContent)),
      ['Default audio input', 'Built-in Microphone (default)', 'USB Mic (not available)'],
    );
    await entry(page, 'w1').getByLabel('Sound card', { exact: true }).selectOption('Built-in Microphone');
    assert.equal(await entry(page, 'w1').getByLabel('Sound card', { exact: true }).locator('option').count(), 2);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('the Save button keeps its marked and saved looks under the pointer', async () => {
  const file = settingsFile({ dashboardSeeded: true, widgets: { items: [{ id: 'w1', kind: 'weather', city: 'Bern' }] } });
  const app = await openApp({ commands: file.commands, wait: '.dashboard-dock' });
  const { page } = app;
  const save = () => entry(page, 'w1').locator('.cfg-save');
  const look = () => save().evaluate((b) => [b.textContent.trim(), getComputedStyle(b).backgroundColor]);
  const token = (name) => page.evaluate((n) => {
    const probe = document.createElement('div');
    probe.style.background = `var(${n})`;
    document.body.append(probe);
    const colour = getComputedStyle(probe).backgroundColor;
    probe.remove();
    return colour;
  }, name);
  try {
    await openConfig(page);
    await openEntry(page, 'w1');
    const [accent, hover, ctrl] = [await token('--accent'), await token('--bg-hover'), await token('--bg-ctrl')];
    await page.mouse.move(0, 0);
    assert.deepEqual(await look(), ['Save', ctrl], 'clean');
    await save().hover();
    assert.deepEqual(await look(), ['Save', hover], 'clean under the pointer');
    await entry(page, 'w1').getByLabel('City', { exact: true }).fill('Chur');
    await page.mouse.move(0, 0);
    assert.deepEqual(await look(), ['Save', accent], 'marked');
    await save().hover();
    assert.deepEqual(await look(), ['Save', accent], 'marked under the pointer');
    await save().click();
    assert.deepEqual(await look(), ['Saved ✓', 'rgb(22, 163, 74)'], 'saved under the pointer');
    await page.mouse.move(0, 0);
    assert.deepEqual(await look(), ['Saved ✓', 'rgb(22, 163, 74)'], 'saved');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('the file form\'s Remove clears its file; the widget\'s Remove asks before it removes the widget', async () => {
  const file = settingsFile({
    dashboardSeeded: true,
    widgets: { items: [{ id: 'w1', kind: 'file', filePath: '/srv/rundown.txt' }, { id: 'w2', kind: 'clock' }] },
  });
  const app = await openApp({ commands: { ...file.commands, file_read: 'rundown' }, wait: '.dashboard-dock' });
  const { page } = app;
  const asked = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.message());
    return asked.length === 1 ? dialog.dismiss() : dialog.accept();
  });
  const ids = () => page.$$eval('.cfg-entry', (els) => els.map((e) => e.dataset.widget));
  try {
    await openConfig(page);
    await openEntry(page, 'w1');
    await entry(page, 'w1').locator('.cfg-file').getByRole('button', { name: 'Remove' }).click();
    assert.equal(await entry(page, 'w1').locator('.cfg-path').textContent(), 'No file chosen');
    assert.deepEqual([asked, await ids()], [[], ['w1', 'w2']], 'the file is cleared without a question');
    const widgetRemove = entry(page, 'w1').locator('.cfg-actions').getByRole('button', { name: 'Remove' });
    await widgetRemove.click();
    assert.deepEqual([asked, await ids()], [['Really remove this widget?'], ['w1', 'w2']], 'cancelled: the widget stays');
    await widgetRemove.click();
    await page.waitForSelector('.cfg-entry[data-widget=w1]', { state: 'detached' });
    await app.waitForCalls(() => stored(file, 'w1') === undefined && stored(file, 'w2'), 3000);
    assert.equal(asked.length, 2);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

async function removeLast(page) {
  await page.locator('.cfg-entry').last().locator('.cfg-trash').click();
}

test('couplings and limits inside the forms', async () => {
  const file = settingsFile({
    dashboardSeeded: true,
    widgets: {
      items: [
        { id: 'w1', kind: 'clock', clockCity: '' },
        { id: 'w2', kind: 'rss', intervalSeconds: 2, translateTo: 'de' },
        { id: 'w3', kind: 'news', newsUrls: 'a;;b; ' },
        { id: 'w4', kind: 'levelmeter' },
        { id: 'w5', kind: 'notes', notesPath: '/n/a.html' },
        { id: 'w6', kind: 'file', filePath: '/f/log.txt' },
      ],
    },
  });
  let pick = null;
  const app = await openApp({
    commands: {
      ...file.commands,
      list_audio_inputs: [{ name: 'Line In', default: false }, { name: 'Built-in Microphone', default: true }],
      notes_pick_file: () => (typeof pick === 'function' ? pick() : pick),
      file_pick: () => (typeof pick === 'function' ? pick() : pick),
    },
    wait: '.dashboard-dock',
  });
  const { page } = app;
  const field = (id, label) => entry(page, id).getByLabel(label, { exact: true });
  try {
    await openConfig(page);
    // The clock: a zone sets the empty city; a known city sets its zone, an unknown one not.
    await openEntry(page, 'w1');
    await field('w1', 'Time zone').selectOption('Europe/Berlin');
    assert.equal(await field('w1', 'City').inputValue(), 'Berlin');
    await field('w1', 'City').fill('tokyo');
    assert.equal(await field('w1', 'Time zone').inputValue(), 'Asia/Tokyo');
    await field('w1', 'City').fill('Tokio');
    assert.equal(await field('w1', 'Time zone').inputValue(), 'Asia/Tokyo');
    await field('w1', 'City').fill('Munich');
    await field('w1', 'Time zone').selectOption('Europe/Berlin');
    assert.equal(await field('w1', 'City').inputValue(), 'Munich');
    await field('w1', 'Time zone').selectOption({ label: 'Local system time' });
    await saveEntry(page, 'w1');
    await app.waitForCalls(() => stored(file, 'w1').clockTimezone === '');
    assert.equal(stored(file, 'w1').clockCity, 'Munich');

    // An interval of 2 shows the slider at 3 and stays 2 until the slider moves; the
    // translation is off and shows none without an AI server although "de" is stored.
    await openEntry(page, 'w2');
    assert.equal(await field('w2', 'Slide Interval').inputValue(), '3');
    assert.equal(await field('w2', 'Translation').isDisabled(), true);
    assert.equal(await field('w2', 'Translation').inputValue(), 'none');
    assert.equal(
      await entry(page, 'w2').locator('.cfg-row', { hasText: 'Translation' }).getAttribute('title'),
      'Translating needs an AI server. Enter one under Configuration → System.',
    );
    await field('w2', 'Title').fill('Feed');
    await saveEntry(page, 'w2');
    await app.waitForCalls(() => stored(file, 'w2').title === 'Feed');
    assert.equal(stored(file, 'w2').intervalSeconds, 2);
    assert.equal(stored(file, 'w2').translateTo, 'de');

    // The feed counter: "a;;b; " names two; eleven give the warning.
    await openEntry(page, 'w3');
    assert.equal(await entry(page, 'w3').locator('.cfg-feed-count').textContent(), '2 of max. 10 feeds');
    await field('w3', 'News feeds (max. 10, separated by ;)').fill(Array.from({ length: 11 }, (_, i) => `f${i}`).join(';'));
    assert.equal(
      await entry(page, 'w3').locator('.cfg-feed-count.cfg-warning').textContent(),
      'Only the first 10 feeds are used — 11 are configured.',
    );

    // The default input carries the suffix; its value is the bare name.
    await openEntry(page, 'w4');
    const options = await field('w4', 'Sound card').locator('option').allTextContents();
    assert.deepEqual(options, ['Default audio input', 'Line In', 'Built-in Microphone (default)']);
    await field('w4', 'Sound card').selectOption({ label: 'Built-in Microphone (default)' });
    await saveEntry(page, 'w4');
    await app.waitForCalls(() => stored(file, 'w4').audioDeviceId === 'Built-in Microphone');

    // The file panels: a cancelled one changes nothing, a failed one only warns.
    await openEntry(page, 'w5');
    pick = null;
    await entry(page, 'w5').getByRole('button', { name: 'Choose file…' }).click();
    pick = () => Promise.reject('dialog refused');
    await entry(page, 'w5').getByRole('button', { name: 'New file…' }).click();
    await delay(100);
    assert.equal(await entry(page, 'w5').locator('.cfg-save.dirty').count(), 0);
    assert.equal(await entry(page, 'w5').locator('.cfg-path').textContent(), '/n/a.html');
    assert.ok(app.console.some((c) => c.type === 'warning' && c.text.startsWith('notes file dialog failed')));
    await openEntry(page, 'w6');
    await entry(page, 'w6').getByRole('button', { name: 'Choose file…' }).click();
    await delay(100);
    assert.ok(app.console.some((c) => c.type === 'warning' && c.text.startsWith('file dialog failed')));
    await entry(page, 'w6').locator('.cfg-file').getByRole('button', { name: 'Remove' }).click();
    assert.equal(await entry(page, 'w6').locator('.cfg-path').textContent(), 'No file chosen');
    assert.equal(await entry(page, 'w6').locator('.cfg-file').getByRole('button', { name: 'Remove' }).isDisabled(), true);
    assert.equal(
      app.callsOf('notes_pick_file').map((c) => c.args.save).join(),
      'false,true',
    );

    // With an AI server the translation can be chosen and shows what is stored.
    await showTab(page, 'System');
    await page.getByLabel('Server', { exact: true }).fill('127.0.0.1:9');
    await page.getByRole('button', { name: 'Apply & test' }).click();
    await showTab(page, 'Widgets');
    await openEntry(page, 'w2');
    assert.equal(await field('w2', 'Translation').isDisabled(), false);
    assert.equal(await field('w2', 'Translation').inputValue(), 'de');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

const seven = [
  { id: 'w1', kind: 'html', url: 'https://page.example/' },
  { id: 'w2', kind: 'video', url: 'http://127.0.0.1:9/live.m3u8' },
  { id: 'w3', kind: 'clock' },
  { id: 'w4', kind: 'notes', notesPath: '/n/a.html' },
  { id: 'w5', kind: 'rss', url: '  ' },
  { id: 'w6', kind: 'html', url: '' },
  { id: 'w7', kind: 'weather' },
];

test('layout tab: reset gives three columns for seven widgets; reload all only where there is an address', async () => {
  const file = settingsFile({ dashboardSeeded: true, widgets: { items: seven } });
  const app = await openApp({ root: await buildWallPage(), commands: { ...file.commands, widget_reload: null }, wait: '.dv-widget-body' });
  const { page } = app;
  const columns = () =>
    page.$$eval('.dv-groupview', (els) => new Set(els.map((el) => Math.round(el.getBoundingClientRect().x))).size);
  try {
    // Everything in one group first: a dragged layout that the reset replaces.
    for (const title of ['Video 2', 'Clock Zurich', 'Notes 4', 'RSS 5', 'Widget 6', 'Weather 7']) {
      await page.locator('.dv-tab', { hasText: title }).dragTo(page.locator('.dv-tab', { hasText: 'Widget 1' }));
    }
    assert.equal(await columns(), 1);
    await openConfig(page);
    await showTab(page, 'Layout');
    await page.getByRole('button', { name: 'Reset layout' }).click();
    await page.waitForFunction(() => document.querySelectorAll('.dv-groupview').length === 7);
    assert.equal(await columns(), 3);
    await app.screenshot('config-layout');

    const since = app.calls.length;
    await page.getByRole('button', { name: 'Reload all widgets' }).click();
    await app.waitForCalls((calls) => calls.slice(since).some((c) => c.cmd === 'widget_reload'));
    assert.deepEqual(app.callsOf('widget_reload').map((c) => c.args.id), ['w1']);
    // The other kinds answer their reload counter; only the video has an address.
    assert.deepEqual(await page.evaluate(() => ({ ...window.__wall.reloadCounters })), { w2: 1 });
    await closeDrawer(page);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

const status = (host, models, extra = {}) => ({
  reachable: true,
  baseUrl: `http://${host}`,
  model: 'qwen2.5:1.5b',
  models,
  error: null,
  modelAvailable: models.includes('qwen2.5:1.5b'),
  ...extra,
});

test('ticker tab: every control writes the ticker settings at once; the feed when committed', async () => {
  const file = settingsFile({ dashboardSeeded: true });
  const app = await openApp({ commands: { ...file.commands, fetch_rss: [] }, wait: '.dashboard-dock' });
  const { page } = app;
  const control = (label) => page.locator('.drawer .cfg').getByLabel(label, { exact: true });
  try {
    await openConfig(page);
    await showTab(page, 'Ticker');
    const rows = await page.$$eval('.drawer .cfg .cfg-row', (els) =>
      els.map((r) => {
        const c = r.querySelector('input, select');
        return [r.querySelector('.cfg-label').textContent.trim(), c.type === 'checkbox' ? c.checked : c.value];
      }),
    );
    assert.deepEqual(rows, [
      ['Show ticker', false],
      ['Position', 'bottom'],
      ['RSS feed', ''],
      ['Translation', 'none'],
      ['Size', 'medium'],
      ['Background', '#111827'],
      ['Text colour', '#f9fafb'],
      ['Speed (px/s)', '80'],
    ]);
    await control('Show ticker').check();
    await control('Position').selectOption('top');
    await control('Size').selectOption('large');
    await setRange(control('Speed (px/s)'), 300);
    await control('RSS feed').fill('news.example/rss');
    await delay(400);
    assert.equal(file.doc.ticker?.feedUrl, '', 'the feed waits for the field to be committed');
    await control('RSS feed').press('Tab');
    await app.waitForCalls(() => file.doc.ticker?.feedUrl === 'https://news.example/rss');
    const { enabled, position, size, speed } = file.doc.ticker;
    assert.deepEqual({ enabled, position, size, speed }, { enabled: true, position: 'top', size: 'large', speed: 300 });
    assert.equal(await control('RSS feed').inputValue(), 'https://news.example/rss');
    await app.screenshot('config-ticker');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('system tab: title, fullscreen, AI server test per showing, apply and the status box', async () => {
  const file = settingsFile({ dashboardSeeded: true, ollama: { host: '127.0.0.1:11434', model: 'qwen2.5:1.5b' } });
  const peers = { '127.0.0.1:11434': ['qwen2.5:1.5b', 'llama3'], '10.9.9.9:1': null };
  const statusOf = (host, model) =>
    peers[host]
      ? { ...status(host, peers[host]), model, modelAvailable: peers[host].includes(model) }
      : { reachable: false, baseUrl: `http://${host}`, model, models: [], error: 'connection refused', modelAvailable: false };
  let config = { host: '127.0.0.1:11434', model: 'qwen2.5:1.5b' };
  const app = await openApp({
    commands: {
      ...file.commands,
      ollama_status: () => statusOf(config.host, config.model),
      ollama_set_config: ({ host, model }) => {
        config = { host, model };
        return statusOf(host, model);
      },
    },
    wait: '.dashboard-dock',
  });
  const { page } = app;
  const tests = () => app.callsOf('ollama_status').length + app.callsOf('ollama_set_config').length;
  const box = () => page.textContent('.cfg-status');
  try {
    await openConfig(page);
    await showTab(page, 'System');
    await page.waitForSelector('.cfg-status-word.online');
    assert.equal(tests(), 1);
    assert.match(await box(), /http:\/\/127\.0\.0\.1:11434.*● Reachable.*2 model\(s\) available on the server\./s);
    assert.deepEqual(await page.getByLabel('Model', { exact: true }).locator('option').allTextContents(), ['qwen2.5:1.5b', 'llama3']);

    // Title keystrokes move the top bar's title and test nothing; leaving the field stores it.
    const title = page.getByLabel('Title', { exact: true });
    await title.click();
    await title.press('End');
    await page.keyboard.type(' B', { delay: 20 });
    assert.equal(await page.textContent('#zr-topbar .title'), 'Dashboard B');
    assert.equal(tests(), 1);
    assert.equal(file.doc.system, undefined);
    await title.press('Enter');
    await app.waitForCalls(() => file.doc.system?.appTitle === 'Dashboard B');
    await title.fill('x'.repeat(60));
    assert.equal((await title.inputValue()).length, 48);
    await title.fill('   ');
    await title.blur();
    await app.waitForCalls(() => file.doc.system?.appTitle === 'Dashboard');
    assert.equal(await title.inputValue(), 'Dashboard');
    await page.getByLabel('Start in fullscreen').check();
    await app.waitForCalls(() => file.doc.system?.startFullscreen === true);

    // Switching away and back tests once more.
    await showTab(page, 'Layout');
    await showTab(page, 'System');
    await app.waitForCalls(() => tests() === 2);

    // A host typed but not applied survives title keystrokes.
    await page.getByLabel('Server', { exact: true }).fill('  10.9.9.9:1 ');
    await page.getByLabel('Title', { exact: true }).fill('Studio');
    assert.equal(await page.getByLabel('Server', { exact: true }).inputValue(), '  10.9.9.9:1 ');

    // Apply a host that cannot be reached with a blank model: stored trimmed and defaulted.
    await page.getByLabel('Model', { exact: true }).selectOption('llama3');
    await page.getByLabel('Server', { exact: true }).press('Enter');
    await app.waitForCalls(() => file.doc.ollama?.host === '10.9.9.9:1');
    assert.deepEqual(file.doc.ollama, { host: '10.9.9.9:1', model: 'llama3' });
    await page.waitForSelector('.cfg-status-word.offline');
    assert.match(await box(), /http:\/\/10\.9\.9\.9:1.*○ Not reachable.*connection refused/s);
    assert.equal(await page.getByLabel('Server', { exact: true }).inputValue(), '10.9.9.9:1');
    assert.equal(await page.getByLabel('Model', { exact: true }).evaluate((el) => el.tagName), 'INPUT');
    await page.getByLabel('Model', { exact: true }).fill('   ');
    await page.getByLabel('Server', { exact: true }).fill('127.0.0.1:11434');
    await page.getByRole('button', { name: 'Apply & test' }).click();
    await app.waitForCalls(() => file.doc.ollama?.host === '127.0.0.1:11434');
    assert.equal(file.doc.ollama.model, 'qwen2.5:1.5b');
    await page.waitForSelector('.cfg-status-word.online');
    // The apply was the test of the new server: no second test raced it.
    assert.equal(app.callsOf('ollama_set_config').length, 2);
    assert.equal(app.callsOf('ollama_status').length, 2);
    await app.screenshot('config-system');
    // A title typed and left by closing the drawer with Escape is kept, as leaving the field would.
    await page.getByLabel('Title', { exact: true }).fill('Late title');
    await page.keyboard.press('Escape');
    await app.waitForCalls(() => file.doc.system?.appTitle === 'Late title');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('system tab: the missing model, a failed test, and the buttons while testing', async () => {
  const file = settingsFile({ dashboardSeeded: true, ollama: { host: 'ai.local', model: 'mistral' } });
  let release;
  const app = await openApp({
    commands: {
      ...file.commands,
      ollama_status: () =>
        new Promise((resolve) => {
          release = () => resolve(status('ai.local:11434', ['llama3'], { model: 'mistral', modelAvailable: false }));
        }),
      ollama_set_config: () => Promise.reject('Ollama set_config failed: task panicked'),
    },
    wait: '.dashboard-dock',
  });
  const { page } = app;
  try {
    await openConfig(page);
    await showTab(page, 'System');
    await page.waitForSelector('.cfg-status-word:text("Testing…")');
    assert.equal(await page.getByRole('button', { name: 'Testing…' }).isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: 'Test again' }).isDisabled(), true);
    release();
    await page.waitForSelector('.cfg-status-word.online');
    assert.match(
      await page.textContent('.cfg-status'),
      /The server does not have the model “mistral” — pull it there, or pick one from the list\./,
    );
    // The current model joins the server's list.
    assert.deepEqual(await page.getByLabel('Model', { exact: true }).locator('option').allTextContents(), ['llama3', 'mistral']);
    await page.getByRole('button', { name: 'Apply & test' }).click();
    await page.waitForSelector('.cfg-status-word.offline');
    assert.match(await page.textContent('.cfg-status'), /No server configured.*○ Not reachable/s);
    assert.deepEqual(file.doc.ollama, { host: 'ai.local', model: 'mistral' });
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
