// How a user reaches the wall's operations in the browser tests: through the top bar's menu, the
// configuration drawer and the bottom bar's preset menu; and what the toasts show.
import { screenPixel } from '../e2e/app.js';

/** Opens the configuration drawer from the main menu, on the tab it last showed. */
export async function openConfig(page) {
  await page.click('#zr-topbar .menu-trigger');
  await page.click('#zr-topbar [data-entry=config]');
  await page.waitForSelector('.drawer .cfg');
}

export async function closeDrawer(page) {
  await page.keyboard.press('Escape');
  await page.waitForSelector('.drawer', { state: 'detached' });
}

export async function showTab(page, name) {
  await page.getByRole('tab', { name }).click();
}

/** Adds widgets of these kinds with the drawer's add buttons, then closes the drawer. */
export async function addWidgets(page, kinds) {
  await openConfig(page);
  await showTab(page, 'Widgets');
  for (const kind of kinds) await page.click(`.cfg-add[data-kind=${kind}]`);
  await closeDrawer(page);
}

/** The list entry of one widget. */
export const entry = (page, id) => page.locator(`.cfg-entry[data-widget="${id}"]`);

/** Opens the entry of `id` in the open drawer unless it is open already. */
export async function openEntry(page, id) {
  const head = entry(page, id).locator('.cfg-entry-head');
  if ((await head.getAttribute('aria-expanded')) !== 'true') await head.click();
}

export async function saveEntry(page, id) {
  await entry(page, id).locator('.cfg-save').click();
}

/** Removes every widget with the trash buttons of the drawer's list. */
export async function removeAllWidgets(page) {
  await openConfig(page);
  await showTab(page, 'Widgets');
  while ((await page.locator('.cfg-trash').count()) > 0) await page.locator('.cfg-trash').first().click();
  await closeDrawer(page);
}

export async function openPresetMenu(page) {
  await page.click('.bottombar .trigger');
  await page.waitForSelector('.preset-menu');
}

/** Saves the wall as a new preset through the save-as dialog. */
export async function savePresetAs(page, name) {
  await openPresetMenu(page);
  await page.getByRole('menuitem', { name: 'Save current as new preset' }).click();
  await page.fill('#preset-name', name);
  await page.keyboard.press('Enter');
}

/** Runs one entry of the preset menu (an entry's name, or a preset's name to apply it). */
export async function presetMenuEntry(page, name) {
  await openPresetMenu(page);
  await page.locator('.preset-menu').getByRole('menuitem', { name, exact: true }).click();
}

/** The toasts on screen, each as [kind, text]. */
/**
 * What the open close dialog says: its title and lead, each reason with the parts it names (its
 * reason empty where it gives none), and its buttons, the focused one apart.
 */
export const closeDialogText = (page) =>
  page.$eval('.close-dialog', (el) => ({
    title: el.querySelector('h2').textContent,
    lead: el.querySelector('#close-dialog-lead').textContent,
    reasons: [...el.querySelectorAll('section')].map((s) => ({
      names: [...s.querySelectorAll('li')].map((li) => li.textContent),
      why: s.querySelector('.why')?.textContent ?? '',
    })),
    buttons: [...el.querySelectorAll('button')].map((b) => b.textContent),
    focused: document.activeElement?.textContent,
  }));

export const shownToasts = (page) =>
  page.$$eval('.toast', (all) =>
    all.map((e) => [['error', 'success', 'info'].find((k) => e.classList.contains(k)), e.textContent.trim()]),
  );

/** The colour [r, g, b] of the first toast's mark on a screenshot taken once the toast stands. */
export async function toastMark(app, shotName) {
  await app.page.waitForFunction(() => document.getAnimations().length === 0);
  const shot = await app.screenshot(shotName);
  const mark = await app.page.locator('.toast .mark').boundingBox();
  return screenPixel(shot, Math.round(mark.x + mark.width / 2), Math.round(mark.y + mark.height / 2));
}
