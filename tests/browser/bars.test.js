// The top bar and the bottom bar in chromium: the look pickers and the main menu, the preset
// menu and its save-as dialog, the keyboard through both bars, and the overlays that hide the
// child web views under an open list, menu or dialog.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, settingsFile } from './harness.js';
import { openPresetMenu } from './ui.js';
const locales = ['en', 'de', 'es', 'fr', 'it', 'nl', 'pt'];

const delay = (ms) => new Promise((r) => setTimeout(r, ms));

// Two web pages side by side: the left one lies under the preset menu, the right one under the
// top bar's lists.
const twoPages = {
  dashboardSeeded: true,
  widgets: {
    items: [
      { id: 'w1', kind: 'html', url: 'https://left.example/' },
      { id: 'w2', kind: 'html', url: 'https://right.example/' },
    ],
  },
};

const presets = (names) =>
  names.map((name, i) => ({ id: `p${i + 1}`, name, createdAt: '2024-01-01T00:00:00.000Z', widgets: [], layout: null }));

/** The visibility of each view in the last widgets_apply, once it is `expected`. */
async function viewsBecome(app, expected, since = 0) {
  const last = () => app.callsOf('widgets_apply').filter((c) => c.seq >= since).at(-1);
  const seen = () => Object.fromEntries((last()?.args.views ?? []).map((v) => [v.id, v.visible]));
  await app.waitForCalls(() => JSON.stringify(seen()) === JSON.stringify(expected), 3000).catch(() => {
    assert.fail(`views ${JSON.stringify(seen())}, expected ${JSON.stringify(expected)}`);
  });
}

/** Every view hidden: by widgets_set_all_visible(false) or by an apply sending all hidden. */
async function allHidden(app) {
  const hidden = (c) =>
    c.cmd === 'widgets_set_all_visible' ? c.args.visible === false : c.args.views.every((v) => !v.visible);
  await app.waitForCalls((calls) => {
    const last = calls.filter((c) => c.cmd === 'widgets_apply' || c.cmd === 'widgets_set_all_visible').at(-1);
    return last && hidden(last);
  }, 3000);
}

const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return el?.getAttribute('aria-label') || el?.getAttribute('title') || el?.textContent.trim() || el?.tagName;
  });

test('top bar: one list at a time, the look saved together, closing rules and the overlay', async () => {
  const file = settingsFile(twoPages);
  const app = await openApp({ commands: file.commands, wait: '.dv-widget-body' });
  const { page } = app;
  const lists = () => page.$$eval('#zr-topbar .menu', (els) => els.map((e) => e.getAttribute('role')));
  try {
    await viewsBecome(app, { w1: true, w2: true });
    await page.click('.theme-trigger');
    assert.equal(await page.locator('#zr-topbar .menu [role=option]').count(), 17);
    await viewsBecome(app, { w1: true, w2: false });
    await page.click('.language-trigger');
    assert.deepEqual(await lists(), ['listbox']);
    await page.click('.menu-trigger');
    assert.deepEqual(
      await page.locator('#zr-topbar .menu .item').allTextContents(),
      ['About', 'News', 'User Manual', 'Feedback', 'Configuration'],
    );
    await page.screenshot({ path: 'test-results/bars-topbar-menu.png' });
    // A press anywhere outside the bar closes the list, and the views come back.
    await page.mouse.click(300, 400);
    assert.deepEqual(await lists(), []);
    await viewsBecome(app, { w1: true, w2: true });

    const since = app.calls.length;
    await page.click('.theme-trigger');
    await page.getByRole('option', { name: 'Alcudia' }).click();
    await page.click('.mode');
    await page.click('.language-trigger');
    await page.getByRole('option', { name: 'Deutsch' }).click();
    await page.waitForSelector('.menu-trigger[title="Menü"]');
    await app.waitForCalls(() => file.doc.language === 'de');
    // Theme, mode and language travel together, 400 ms after the last change.
    const looks = app.callsOf('save_settings').filter((c) => c.seq >= since && 'theme' in c.args.settings);
    assert.ok(looks.every((c) => Object.keys(c.args.settings).sort().join() === 'language,mode,theme'));
    assert.deepEqual(looks.at(-1).args.settings, { theme: 'alcudia', mode: 'light', language: 'de' });
    assert.deepEqual(
      await page.evaluate(() => [document.documentElement.dataset.theme, document.documentElement.dataset.mode]),
      ['alcudia', 'light'],
    );
    await page.click('.theme-trigger');
    await page.screenshot({ path: 'test-results/bars-topbar-light.png' });
    await page.keyboard.press('Escape');
    await openPresetMenu(page);
    await page.screenshot({ path: 'test-results/bars-preset-menu-light.png' });
    await page.keyboard.press('Escape');

    // Entering fullscreen closes the open list and leaves the compact bar without the bottom bar.
    app.commands.toggle_fullscreen = true;
    await page.click('.theme-trigger');
    await page.keyboard.press('F11');
    await page.waitForSelector('#zr-topbar.fullscreen');
    assert.deepEqual(await lists(), []);
    assert.equal(await page.locator('.bottombar').count(), 0);
    assert.equal(await page.locator('#zr-topbar button').count(), 1);
    app.commands.toggle_fullscreen = false;
    await page.getByRole('button', { name: 'Vollbild beenden (F11)' }).click();
    await page.waitForSelector('.bottombar');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('bottom bar: presets through the menu, the save-as dialog and the confirmation', async () => {
  const file = settingsFile({ ...twoPages, dashboardPresets: presets(['Morning', 'Noon', 'Evening']), dashboardCurrentPresetId: 'p2' });
  const app = await openApp({ commands: file.commands, wait: '.dv-widget-body' });
  const { page } = app;
  const dialogs = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    return dialogs.length === 1 ? d.dismiss() : d.accept();
  });
  const rowNames = () => page.locator('.preset-menu .name').allTextContents();
  try {
    assert.equal(await page.textContent('.bottombar .badge'), 'Noon');
    await viewsBecome(app, { w1: true, w2: true });
    await openPresetMenu(page);
    await viewsBecome(app, { w1: false, w2: true });
    assert.deepEqual(await rowNames(), ['Morning', 'Noon', 'Evening']);
    assert.equal(await page.locator('.preset-menu .name.current').textContent(), 'Noon');
    // The star and the delete button keep the menu open; a cancelled delete keeps the preset.
    await page.getByRole('button', { name: 'Startup Evening' }).click();
    await app.waitForCalls(() => file.doc.dashboardStartupPresetId === 'p3');
    await page.getByRole('button', { name: 'Startup Evening' }).click();
    await app.waitForCalls(() => file.doc.dashboardStartupPresetId === null);
    await page.getByRole('button', { name: 'Delete Morning' }).click();
    await delay(200);
    assert.deepEqual(await rowNames(), ['Morning', 'Noon', 'Evening']);
    await page.getByRole('button', { name: 'Delete Morning' }).click();
    await app.waitForCalls(() => file.doc.dashboardPresets?.length === 2);
    assert.deepEqual(dialogs, ['Really delete this preset?', 'Really delete this preset?']);
    await page.screenshot({ path: 'test-results/bars-preset-menu.png' });

    // The save-as dialog: every view hides; it proposes the next number.
    await page.getByRole('menuitem', { name: 'Save current as new preset' }).click();
    assert.equal(await page.locator('.preset-menu').count(), 0);
    await allHidden(app);
    assert.equal(await page.inputValue('#preset-name'), 'Preset 3');
    const error = () => page.textContent('.save-as .error');
    await page.fill('#preset-name', '   ');
    await page.keyboard.press('Enter');
    assert.equal(await error(), 'Name (letters, digits, spaces, -, _ or .)');
    await page.keyboard.type('x');
    assert.equal(await error(), '');
    await page.fill('#preset-name', 'noon');
    await page.keyboard.press('Enter');
    assert.equal(await error(), 'A preset named “noon” already exists.');
    await page.screenshot({ path: 'test-results/bars-save-as.png' });
    await page.keyboard.press('Escape');
    await page.waitForSelector('.save-as:not([open])', { state: 'attached' });
    await viewsBecome(app, { w1: true, w2: true });
    assert.equal(await focused(page), 'Manage presets');

    await openPresetMenu(page);
    await page.getByRole('menuitem', { name: 'Save current as new preset' }).click();
    await page.fill('#preset-name', 'Late show');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.save-as:not([open])', { state: 'attached' });
    assert.equal(await page.textContent('.bottombar .badge'), 'Late show');
    assert.deepEqual(file.doc.dashboardPresets.map((p) => p.name), ['Noon', 'Evening', 'Late show']);

    // A click on the dialog's margin closes it; so does Cancel.
    await openPresetMenu(page);
    await page.getByRole('menuitem', { name: 'Save current as new preset' }).click();
    await page.mouse.click(5, 5);
    await page.waitForSelector('.save-as:not([open])', { state: 'attached' });
    // A new empty screen detaches the wall from every preset.
    await openPresetMenu(page);
    await page.getByRole('menuitem', { name: 'New Empty Screen' }).click();
    await page.waitForSelector('.empty-wall');
    assert.equal(await page.locator('.bottombar .badge').count(), 0);
    await openPresetMenu(page);
    await page.getByRole('menuitem', { name: 'Evening', exact: true }).click();
    await page.waitForSelector('.bottombar .badge:text("Evening")');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('keyboard: both bars by Tab, Enter and Space; Escape closes lists and menus to their trigger', async () => {
  const file = settingsFile({ dashboardSeeded: true, dashboardPresets: presets(['Morning']) });
  const init = () => {
    window.__escapes = 0;
    window.addEventListener('keydown', (e) => e.key === 'Escape' && (window.__escapes += 1));
  };
  const app = await openApp({ commands: file.commands, init, wait: '.dashboard-dock' });
  const { page } = app;
  const tab = async (n = 1, shift = false) => {
    for (let i = 0; i < n; i += 1) await page.keyboard.press(shift ? 'Shift+Tab' : 'Tab');
    return focused(page);
  };
  try {
    await page.waitForSelector('.splash', { state: 'detached' });
    assert.equal(await tab(), 'Illetes ▾');
    assert.equal(await tab(), 'Toggle dark/light mode');
    assert.equal(await tab(), 'Language');
    assert.equal(await tab(), 'Fullscreen (F11)');
    assert.equal(await tab(), 'Menu');

    // Each list opens with Enter or Space; Escape closes it and gives the focus back.
    for (const [key, trigger] of [['Enter', 'Illetes ▾'], [' ', 'Language'], ['Enter', 'Menu']]) {
      await page.getByRole('button', { name: trigger }).focus();
      await page.keyboard.press(key);
      assert.equal(await page.locator('#zr-topbar .menu').count(), 1, trigger);
      await tab();
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#zr-topbar .menu').count(), 0, trigger);
      assert.equal(await focused(page), trigger);
    }
    // A language chosen with the keyboard; the mode toggled with Space.
    await page.getByRole('button', { name: 'Language' }).focus();
    await page.keyboard.press('Enter');
    await tab(2);
    await page.keyboard.press('Enter');
    await page.waitForSelector('html[lang=de]');
    await page.getByRole('button', { name: 'Sprache' }).focus();
    await page.keyboard.press('Enter');
    await tab(1);
    await page.keyboard.press(' ');
    await page.waitForSelector('html[lang=en]');
    await page.getByRole('button', { name: 'Toggle dark/light mode' }).focus();
    await page.keyboard.press(' ');
    await page.waitForSelector('html[data-mode=light]');

    // The main menu's configuration entry: the drawer keeps Tab inside; Escape gives the focus
    // back to the menu's trigger.
    await page.getByRole('button', { name: 'Menu' }).focus();
    await page.keyboard.press('Enter');
    assert.equal(await tab(5), 'Configuration');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.drawer .cfg');
    for (let i = 0; i < 40; i += 1) {
      await page.keyboard.press(i % 7 === 6 ? 'Shift+Tab' : 'Tab');
      assert.equal(await page.evaluate(() => !!document.activeElement.closest('.drawer')), true, `Tab ${i}`);
    }
    await page.keyboard.press('Escape');
    await page.waitForSelector('.drawer', { state: 'detached' });
    assert.equal(await focused(page), 'Menu');

    // The bottom bar: the preset trigger opens with Space, its entries take Tab and Enter, and
    // Escape inside the menu closes it without reaching the window.
    const escapes = await page.evaluate(() => window.__escapes);
    await page.getByRole('button', { name: 'Preset ▴' }).focus();
    await page.keyboard.press(' ');
    await page.waitForSelector('.preset-menu');
    assert.equal(await tab(), 'New Empty Screen');
    assert.equal(await tab(), 'Save current as new preset');
    assert.equal(await tab(), 'Morning');
    assert.equal(await tab(), 'Startup Morning');
    await page.keyboard.press('Enter');
    await app.waitForCalls(() => file.doc.dashboardStartupPresetId === 'p1');
    assert.equal(await tab(), 'Overwrite Morning');
    assert.equal(await tab(), 'Delete Morning');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.preset-menu').count(), 0);
    assert.equal(await focused(page), 'Manage presets');
    assert.equal(await page.evaluate(() => window.__escapes), escapes);

    // The save-as dialog submits on Enter.
    await page.keyboard.press('Enter');
    await tab(2);
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'preset-name');
    await page.keyboard.press('Enter');
    await app.waitForCalls(() => file.doc.dashboardPresets?.length === 2);
    assert.equal(file.doc.dashboardPresets[1].name, 'Preset 2');
    // The update button stands before the preset trigger and checks on Enter.
    await page.getByRole('button', { name: 'Preset ▴' }).focus();
    assert.equal(await tab(1, true), 'Check for Update');
    const checks = app.callsOf('check_update').length;
    await page.keyboard.press('Enter');
    await app.waitForCalls(() => app.callsOf('check_update').length === checks + 1);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('update button: check, checking, available and downloading', async () => {
  let check = () => ({ available: false, current: '35.1030', latest: '35.1030', url: '', sha256: '' });
  const app = await openApp({
    commands: {
      load_settings: { dashboardSeeded: true },
      check_update: () => check(),
      run_update: () => new Promise(() => {}),
    },
    wait: '.bottombar',
  });
  const { page } = app;
  const button = () => page.locator('.bottombar .update');
  try {
    await page.waitForSelector('.bottombar .update.check');
    assert.equal(await button().textContent(), 'Check for Update');
    let release;
    check = () =>
      new Promise((resolve) => {
        release = () => resolve({ available: true, current: '35.1030', latest: '35.1100', url: 'https://u.example/x.deb', sha256: 'ab' });
      });
    await button().click();
    await page.waitForSelector('.bottombar span.update.busy:text("Checking …")');
    release();
    // A manual check that finds an update starts the download at once.
    await page.waitForSelector('.bottombar span.update.busy:text("Downloading …")');
    assert.deepEqual(app.callsOf('run_update')[0].args, { url: 'https://u.example/x.deb', sha256: 'ab' });
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }

  const startup = await openApp({
    commands: {
      load_settings: { dashboardSeeded: true },
      check_update: { available: true, current: '35.1030', latest: '35.1100', url: 'https://u.example/x.deb', sha256: 'ab' },
      run_update: () => new Promise(() => {}),
    },
    wait: '.bottombar .update.available',
  });
  try {
    const red = startup.page.locator('.bottombar .update.available');
    assert.equal(await red.textContent(), 'Update available');
    assert.equal(await red.getAttribute('title'), '35.1030 → 35.1100');
    await startup.page.screenshot({ path: 'test-results/bars-update-available.png' });
    await red.click();
    await startup.page.waitForSelector('.bottombar span.update:text("Downloading …")');
  } finally {
    await startup.close();
  }
});

test('the bars\' lists and menus lie above the grid of a full wall', async () => {
  const items = Array.from({ length: 32 }, (_, i) => ({ id: `w${i + 1}`, kind: 'clock' }));
  const file = settingsFile({ dashboardSeeded: true, widgets: { items } });
  const app = await openApp({ commands: file.commands, wait: '.dv-widget-body' });
  const { page } = app;
  // What lies on top at the middle of each entry is the entry itself, not a sash of the grid.
  const onTop = (selector) =>
    page.$$eval(selector, (els) =>
      els.every((el) => {
        const r = el.getBoundingClientRect();
        return el.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
      }),
    );
  try {
    for (const trigger of ['.theme-trigger', '.language-trigger', '.menu-trigger']) {
      await page.click(trigger);
      assert.equal(await onTop('#zr-topbar .menu .item'), true, trigger);
    }
    await page.mouse.click(640, 400);
    await openPresetMenu(page);
    assert.equal(await onTop('.preset-menu button'), true);
  } finally {
    await app.close();
  }
});

// What the bars draw, measured: every part's box, whether it is cut, and the logo's width.
function measureBars(page) {
  return page.evaluate(() => {
    const parts = (bar, selector) =>
      [...bar.querySelectorAll(selector)].map((el) => {
        const r = el.getBoundingClientRect();
        const ellipsis = getComputedStyle(el).textOverflow === 'ellipsis';
        return {
          name: el.getAttribute('aria-label') || el.className.split(' ')[0] || el.tagName,
          left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width,
          cut: !ellipsis && (el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1),
          squeezed: el.classList.contains('icon') && r.width < r.height - 0.5,
        };
      });
    const top = document.querySelector('#zr-topbar');
    const bottom = document.querySelector('.bottombar');
    const box = (el) => el.getBoundingClientRect();
    const logo = top.querySelector('.logo');
    return {
      width: innerWidth,
      top: { box: box(top), parts: parts(top, '.logo, .title, .controls > .ctrl, .controls > .dropdown > .ctrl, .compact > .ctrl') },
      bottom: bottom && { box: box(bottom), parts: parts(bottom, '.update, .trigger, .badge, .right') },
      logo: {
        width: box(logo).width,
        natural: (logo.naturalWidth / logo.naturalHeight) * box(logo).height,
        fit: getComputedStyle(logo).objectFit,
      },
    };
  });
}

/** What is wrong with one bar: parts outside the window or the bar, cut, or lying over another. */
function barFaults({ box, parts }, width) {
  const faults = [];
  for (const p of parts) {
    if (p.left < -0.5 || p.right > width + 0.5) faults.push(`${p.name} outside the window (${p.left}–${p.right})`);
    if (p.top < box.top - 0.5 || p.bottom > box.bottom + 0.5) faults.push(`${p.name} ${p.bottom - p.top} px high in a ${box.height} px bar`);
    if (p.cut) faults.push(`${p.name} cut`);
    if (p.squeezed) faults.push(`${p.name} squeezed to ${p.width} px`);
  }
  const shown = parts.filter((p) => p.width > 0);
  for (let i = 0; i < shown.length; i += 1) {
    for (let j = i + 1; j < shown.length; j += 1) {
      const [a, b] = [shown[i], shown[j]];
      if (a.left < b.right - 0.5 && b.left < a.right - 0.5) faults.push(`${a.name} over ${b.name}`);
    }
  }
  return faults;
}

test('the bars at every width and language: nothing overlaps, nothing is cut, the logo shows whole', async () => {
  const widths = [1920, 1280, 1024, 800, 420];
  const title = 'Morning Show Control Room and Newsdesk, Studio B'; // 48 characters, the most allowed
  assert.equal(title.length, 48);
  const found = [];
  for (const [language, fullscreen] of [...locales.map((l) => [l, false]), ['de', true]]) {
    const file = settingsFile({
      dashboardSeeded: true,
      language,
      system: { appTitle: title },
      dashboardPresets: presets(['Weekend Late Show']),
      dashboardCurrentPresetId: 'p1',
    });
    const app = await openApp({
      commands: { ...file.commands, 'plugin:window|is_fullscreen': fullscreen },
      storage: { 'kvr.locale': language },
      wait: fullscreen ? '#zr-topbar.fullscreen' : '.bottombar .badge',
    });
    const { page } = app;
    try {
      await page.waitForSelector('.splash', { state: 'detached' });
      for (const width of widths) {
        await page.setViewportSize({ width, height: 700 });
        await page.evaluate(() => document.fonts.ready);
        const m = await measureBars(page);
        const faults = [...barFaults(m.top, width).map((f) => `top: ${f}`), ...(m.bottom ? barFaults(m.bottom, width).map((f) => `bottom: ${f}`) : [])];
        // A narrow window may draw the logo a little smaller, never cut or squeezed.
        const logoNeeds = width > 640 ? m.logo.natural - 1 : m.logo.natural * 0.85;
        if (m.logo.width < logoNeeds || m.logo.fit !== 'contain') faults.push(`logo ${m.logo.width} of ${m.logo.natural} px (${m.logo.fit})`);
        const name = `${language}${fullscreen ? ' fullscreen' : ''} ${width}`;
        if (faults.length) found.push(`${name}: ${faults.join('; ')}`);
        if (language === 'fr' || fullscreen) await app.screenshot(`bars-${name.replace(/ /g, '-')}`);
      }
    } finally {
      await app.close();
    }
  }
  assert.deepEqual(found, []);
});

test('the preset menu with a very long preset name stays in the window with every button at hand', async () => {
  const long = 'Late show '.repeat(1000); // 10,000 characters
  const file = settingsFile({ dashboardSeeded: true, dashboardPresets: presets([long, 'Noon']) });
  const app = await openApp({ commands: file.commands, wait: '.dashboard-dock' });
  const { page } = app;
  try {
    for (const width of [1280, 420]) {
      await page.setViewportSize({ width, height: 700 });
      await openPresetMenu(page);
      const seen = await page.evaluate(() => {
        const menu = document.querySelector('.preset-menu').getBoundingClientRect();
        const reachable = [...document.querySelectorAll('.preset-menu button')].map((b) => {
          const r = b.getBoundingClientRect();
          const inside = r.left >= 0 && r.right <= innerWidth && r.width > 0;
          return inside && b.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)) ? null : b.getAttribute('aria-label') ?? b.textContent.slice(0, 20);
        });
        return { left: menu.left, right: menu.right, width: menu.width, unreachable: reachable.filter(Boolean) };
      });
      assert.ok(seen.left >= 0 && seen.right <= width, `${width}: the menu spans ${seen.left}–${seen.right}`);
      assert.ok(seen.width <= 360, `${width}: ${seen.width} px wide`);
      assert.deepEqual(seen.unreachable, [], `${width}: out of reach`);
      assert.equal(await page.locator('.preset-menu .name').first().getAttribute('title'), long);
      await app.screenshot(`preset-menu-long-${width}`);
      // The star of the long one works where it is drawn (it marks, then unmarks), and the menu stays open.
      const marked = width === 1280 ? 'p1' : null;
      await page.getByRole('button', { name: 'Startup Late show', exact: false }).click();
      await app.waitForCalls(() => file.doc.dashboardStartupPresetId === marked);
      await page.keyboard.press('Escape');
      await page.getByRole('button', { name: 'Startup Late show', exact: false }).waitFor({ state: 'detached' });
    }
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
