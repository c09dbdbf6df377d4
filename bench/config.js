// Configuration drawer benchmark in chromium on a wall of 32 widgets: from the click on the main
// menu's Configuration entry to the first painted frame of the drawer, and from a key typed into
// an entry's title field to the next painted frame (medians of 20). The same keystroke into a bare
// field of the same page, which nothing listens to, shows what the frame itself takes.
//   node bench/config.js [--runs N]
import { openApp, settingsFile } from '../tests/browser/harness.js';
import { closeDrawer } from '../tests/browser/ui.js';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 20;
const kinds = ['html', 'rss', 'video', 'weather', 'news', 'clock', 'levelmeter', 'notes', 'file'];
const widgets = Array.from({ length: 32 }, (_, i) => ({ id: 'w' + (i + 1), kind: kinds[i % 9] }));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) =>
  `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;

// Times from an input event (taken when it was created) to the end of the frame that paints its
// effect: the task queued from that frame's animation callback runs once the frame is painted.
function watchPaints() {
  window.__marks = [];
  const mark = (event) => {
    const t0 = event.timeStamp;
    requestAnimationFrame(() => setTimeout(() => window.__marks.push(performance.now() - t0)));
  };
  window.addEventListener('click', (e) => e.target.closest?.('[data-entry=config]') && mark(e), true);
  window.addEventListener('keydown', (e) => (e.target.closest?.('.cfg-entry-body') || e.target.id === 'bench-bare') && mark(e), true);
}
const takeMark = (page) =>
  page.waitForFunction(() => window.__marks.length > 0).then(() => page.evaluate(() => window.__marks.shift()));

const file = settingsFile({ dashboardSeeded: true, widgets: { count: 32, items: widgets } });
const app = await openApp({ commands: file.commands, init: watchPaints, wait: '.dv-widget-body' });
const { page } = app;
await page.waitForSelector('.splash', { state: 'detached' });

const opening = [];
for (let i = 0; i < runs; i++) {
  await page.click('#zr-topbar .menu-trigger');
  await page.click('#zr-topbar [data-entry=config]');
  opening.push(await takeMark(page));
  await page.waitForSelector('.drawer .cfg-entry');
  if (i < runs - 1) await closeDrawer(page);
}

await page.click('.cfg-entry[data-widget=w32] .cfg-entry-head');
const title = page.locator('.cfg-entry.open .cfg-entry-body input[type=text]').first();
await title.focus();
const keystroke = [];
for (let i = 0; i < runs; i++) {
  await page.keyboard.type(String.fromCharCode(97 + (i % 26)));
  keystroke.push(await takeMark(page));
}
await closeDrawer(page);
await page.evaluate(() => {
  const bare = document.createElement('input');
  bare.id = 'bench-bare';
  bare.style.cssText = 'position:fixed;left:0;top:0;z-index:1000';
  document.body.append(bare);
});
await page.focus('#bench-bare');
const bare = [];
for (let i = 0; i < runs; i++) {
  await page.keyboard.type(String.fromCharCode(97 + (i % 26)));
  bare.push(await takeMark(page));
}
await app.close();

console.log(`drawer open to first paint, 32 widgets:     ${fmt(opening)}`);
console.log(`keystroke in an entry field to next paint:  ${fmt(keystroke)}`);
console.log(`keystroke in a bare field to next paint:    ${fmt(bare)}`);
console.log(`the entry field's own share (medians):      ${(median(keystroke) - median(bare)).toFixed(1)} ms`);
