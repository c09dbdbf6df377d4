// Wall benchmark in chromium: how long a 32-widget layout takes to restore and to reach the
// screen, and how often a continuous drag makes the layout save reach save_settings.
//   node bench/wall.js [--runs N]
import { openApp } from '../tests/browser/harness.js';
import { buildWallPage } from '../tests/browser/wall/build.js';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 7;
const kinds = ['html', 'rss', 'video', 'weather', 'news', 'clock', 'levelmeter', 'notes', 'file'];
const widgets = Array.from({ length: 32 }, (_, i) => ({ id: 'w' + (i + 1), kind: kinds[i % 9] }));

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) =>
  `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;

function settingsFile(doc) {
  return {
    doc,
    commands: {
      load_settings: () => structuredClone(doc),
      save_settings: ({ settings }) => {
        Object.assign(doc, structuredClone(settings));
        return null;
      },
    },
  };
}

const root = await buildWallPage();

// A 32-widget layout as the grid itself saves it.
const seed = settingsFile({ dashboardSeeded: true, widgets: { count: 32, items: widgets } });
let app = await openApp({ root, commands: seed.commands, wait: '.dv-widget-body' });
await app.page.evaluate(() => window.__wall.requestLayoutReset());
await app.waitForCalls(() => seed.doc.dashboardLayout?.panels);
const layout = seed.doc.dashboardLayout;
await app.close();

// Start-up: from navigation to the first painted frame holding all 32 panels.
function watchFirstPaint() {
  new MutationObserver((_, observer) => {
    if (document.querySelectorAll('.dv-tab').length < 32) return;
    observer.disconnect();
    const restored = performance.now();
    requestAnimationFrame(() => setTimeout(() => (window.__paint = { restored, painted: performance.now() })));
  }).observe(document, { subtree: true, childList: true });
}
const startup = [];
for (let i = 0; i < runs; i++) {
  const file = settingsFile({ dashboardSeeded: true, widgets: { count: 32, items: widgets }, dashboardLayout: layout });
  app = await openApp({ root, commands: file.commands, init: watchFirstPaint });
  await app.page.waitForFunction(() => window.__paint);
  startup.push((await app.page.evaluate(() => window.__paint)).painted);
  await app.close();
}

// Restore of a 32-widget preset on a running wall, then its first paint.
const presetFile = settingsFile({
  dashboardSeeded: true,
  dashboardPresets: [{ id: 'p32', name: 'Full', createdAt: '', widgets, layout }],
});
app = await openApp({ root, commands: presetFile.commands, wait: '.empty-wall' });
const restore = [];
const paint = [];
for (let i = 0; i < runs; i++) {
  const t = await app.page.evaluate(
    () =>
      new Promise((resolve) => {
        window.__wall.newEmptyScreen();
        const t0 = performance.now();
        window.__wall.applyPreset('p32');
        const t1 = performance.now();
        requestAnimationFrame(() => setTimeout(() => resolve([t1 - t0, performance.now() - t0])));
      }),
  );
  restore.push(t[0]);
  paint.push(t[1]);
}
await app.close();

// Layout saves under dragging of the grid's first sash: one press held for 3 s of movement;
// 3 s of short drags back to back; then short drags with pauses of 650 ms, just over the save
// delay, so that every pause may end in one save.
const dragFile = settingsFile({ dashboardSeeded: true, widgets: { count: 32, items: widgets }, dashboardLayout: layout });
app = await openApp({ root, commands: dragFile.commands, wait: '.dv-widget-body' });
await app.page.waitForSelector('.splash', { state: 'detached' });
const sash = await app.page
  .locator('.dv-split-view-container.dv-horizontal > .dv-sash-container > .dv-sash')
  .first()
  .boundingBox();
const x0 = sash.x + sash.width / 2;
const y0 = sash.y + sash.height / 2;
const mouse = app.page.mouse;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let offset = 0;
async function wiggle(ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    offset = (offset + 7) % 120;
    await mouse.move(x0 + offset - 60, y0);
    await sleep(16);
  }
}
async function shortDrag() {
  await mouse.move(x0 + offset - 60, y0);
  await mouse.down();
  await wiggle(60);
  await mouse.up();
}
const savesBetween = (from, to) =>
  app.callsOf('save_settings').filter((c) => c.at >= from && c.at < to);

const phases = [];
async function phase(name, run) {
  const from = Date.now();
  await run();
  const ended = Date.now();
  await sleep(1000);
  const saves = savesBetween(from, Date.now());
  const gaps = saves.slice(1).map((c, i) => c.at - saves[i].at);
  phases.push({ name, during: saves.filter((c) => c.at < ended).length, saves: saves.length, gaps });
}
await phase('one press, 3 s of movement', async () => {
  await mouse.move(x0, y0);
  await mouse.down();
  await wiggle(3000);
  await mouse.up();
});
await phase('short drags back to back for 3 s', async () => {
  const end = Date.now() + 3000;
  while (Date.now() < end) await shortDrag();
});
await phase('8 short drags, 650 ms apart', async () => {
  for (let i = 0; i < 8; i++) {
    await shortDrag();
    await sleep(650);
  }
});
await app.close();

console.log(`32-widget wall, ${runs} runs each`);
console.log(`start-up, 32 panels painted after navigation   ${fmt(startup)} (boot and 280 ms splash included)`);
console.log(`restore of a 32-widget preset layout          ${fmt(restore)}`);
console.log(`  ... first paint after the restore call       ${fmt(paint)}`);
for (const p of phases) {
  const shortest = p.gaps.length ? `${Math.min(...p.gaps)} ms` : '-';
  console.log(
    `drag, ${p.name}: ${p.saves} save_settings (${p.during} before its last move), shortest gap ${shortest}`,
  );
}
const bounded = phases.every((p) => p.gaps.every((g) => g >= 600));
console.log(`drag: at most one save_settings per 600 ms: ${bounded ? 'yes' : 'NO'}`);
