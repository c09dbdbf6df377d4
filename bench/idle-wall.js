// Idle-wall benchmark: the CPU that the real program and all its descendant processes (web
// processes, network process) use under Xvfb while a wall only shows a clock, the headline
// ticker and an RSS slideshow (a loopback feed with pictures). First the three together with the
// program's own acceleration policy, then each alone (and the clock with the slideshow) with the
// web views' hardware acceleration on and off (VELMORANT_WEBVIEW_ACCELERATION=always|never). CPU
// in % of one core, from /proc/<pid>/stat, per process and in total. The program is the plain
// build (the end-to-end build's remote control would add its own polling). Prints figures only.
//   node bench/idle-wall.js [--together SECONDS] [--alone SECONDS] [--warmup SECONDS]
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { launch, processTree, startDisplay, sleep, BUILD } from '../tests/e2e/app.js';
import { makePictures, mediaServer } from '../tests/support/media.js';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const together = option('--together', 300);
const alone = option('--alone', 60);
const warmup = option('--warmup', 15);
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

/** CPU per process over `seconds`, in % of one core; processes born meanwhile count from 0. */
async function measure(root, seconds) {
  const start = new Map(processTree(root).map((p) => [p.pid, p]));
  const began = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const end = processTree(root);
  const elapsed = Number(process.hrtime.bigint() - began) / 1e9;
  const rows = end.map(({ pid, name, ticks }) => ({
    pid,
    name,
    cpu: ((ticks - (start.get(pid)?.ticks ?? 0)) / ticksPerSecond / elapsed) * 100,
  }));
  return { rows, total: rows.reduce((sum, r) => sum + r.cpu, 0) };
}

const pictures = await makePictures();
let base = '';
const titles = ['Harbour lights return', 'Night trains are back', 'A quiet winter market', 'Bridge repairs end early',
  'Museum opens its new wing', 'Storm warning for the coast'];
const feedXml = () => `<?xml version="1.0" encoding="UTF-8"?><rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/">
  <channel><title>Bench</title><link>${base}/</link><description>Loopback feed</description>${titles
    .map((t, i) => `<item><title>${t}</title><link>${base}/story/${i}</link><description>The story of ${t.toLowerCase()}.</description>
      <media:thumbnail url="${base}/${i % 2 ? 'picture-a' : 'picture-b'}.png"/></item>`)
    .join('')}</channel></rss>`;
const peer = await mediaServer(pictures.dir, {
  routes: {
    '/feed.xml': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'application/rss+xml' });
      res.end(feedXml());
    },
  },
});
base = peer.url('');

const clock = { id: 'w1', kind: 'clock', clockCity: 'Zurich', clockTimezone: 'Europe/Zurich' };
const slideshow = { id: 'w2', kind: 'rss', url: peer.url('/feed.xml'), intervalSeconds: 8 };
const ticker = { enabled: true, position: 'bottom', feedUrl: peer.url('/feed.xml') };
const walls = {
  'clock, ticker and RSS slideshow': { widgets: [clock, slideshow], ticker },
  'clock and RSS slideshow': { widgets: [clock, slideshow] },
  'clock alone': { widgets: [clock] },
  'ticker alone': { widgets: [], ticker },
  'RSS slideshow alone': { widgets: [slideshow] },
};

async function run(name, seconds, acceleration) {
  const x = await startDisplay({ size: '1280x800x24' });
  const { widgets, ticker: band } = walls[name];
  const app = await launch({
    binary: join(BUILD, 'velmorant-dashboard'),
    display: x.display,
    settings: { dashboardSeeded: true, widgets: { count: widgets.length, items: widgets }, ...(band ? { ticker: band } : {}) },
    env: acceleration ? { VELMORANT_WEBVIEW_ACCELERATION: acceleration } : {},
  });
  try {
    await sleep(warmup * 1000);
    const { rows, total } = await measure(app.child.pid, seconds);
    console.log(`\n${name}, acceleration ${acceleration ?? 'as the program sets it'}, ${seconds} s:`);
    for (const r of rows.sort((a, b) => b.cpu - a.cpu)) console.log(`  ${r.name.padEnd(24)} ${r.cpu.toFixed(2).padStart(7)} %`);
    console.log(`  ${'total'.padEnd(24)} ${total.toFixed(2).padStart(7)} %`);
    return total;
  } finally {
    await app.stop();
    x.stop();
  }
}

const summary = [];
summary.push(['clock, ticker and RSS slideshow', 'program', await run('clock, ticker and RSS slideshow', together)]);
for (const name of ['clock and RSS slideshow', 'clock alone', 'ticker alone', 'RSS slideshow alone']) {
  for (const acceleration of ['always', 'never']) summary.push([name, acceleration, await run(name, alone, acceleration)]);
}
console.log('\nSummary (total CPU in % of one core):');
for (const [name, acceleration, total] of summary) console.log(`  ${name.padEnd(34)} ${acceleration.padEnd(8)} ${total.toFixed(2).padStart(7)} %`);

await peer.stop();
pictures.remove();
