// A day on the wall, shortened: the real program (the plain build, not the end-to-end one, whose
// remote control posts every meter frame) on a nine-kind loopback wall (a video playing, the
// level meter on a tone of a private PulseAudio null sink, a watched file written every second)
// for --minutes minutes; with --stress, a wall that multiplies the work of every frame instead
// (eight meters on the tone, four clocks and the ticker); with --pages, a wall of four web-page
// widgets on live loopback pages (a clock set to toLocaleTimeString() once a second and a list
// that adds and removes a row once a second, two of each), their web processes' memory ceiling
// set to --ceiling MiB (VELMORANT_PAGE_MEMORY_CEILING_MIB; 0 leaves the machine's own). Every
// --every seconds the RSS, PSS, own memory, open files and threads of every process are sampled,
// and for web processes also their memory as the engine counts it against the ceiling; at the end
// each process's growth per hour (the slope of a straight line through the samples after the
// first, and through those after the first --settle minutes) and its saw-tooth (largest minus
// smallest) are printed. The own memory is the process's anonymous memory, where a leak shows:
// RSS also counts the pages of the libraries it has run (the software renderer's LLVM alone is
// 44 MiB), which the kernel reads in as they are first used and drops again when memory runs
// short. With --pages, every web process of the pages that ended is listed with the highest
// memory it was seen at, and for each end the time until each page was up again.
//   node bench/day-on-wall.js [--minutes 30] [--every 60] [--settle 10] [--stress | --pages [--ceiling 60]] [--binary PATH]
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { loadavg as systemLoad } from 'node:os';
import { join } from 'node:path';
import { BUILD, launch, processTree, sleep, startDisplay } from '../tests/e2e/app.js';
import { startPulse } from '../tests/e2e/pulse.js';
import { option } from './wall_cpu.js';
import { loopbackWall } from './loopback_wall.js';
import { livePages } from './live_pages.js';
import { engineMemory } from './process_memory.js';
import { pageEnds } from './page_ends.js';

const minutes = option('--minutes', 30);
const every = option('--every', 60);
const settleMinutes = option('--settle', 10);
const stress = process.argv.includes('--stress');
const pages = process.argv.includes('--pages');
const ceiling = option('--ceiling', 60);
const binary = option('--binary', join(BUILD, 'velmorant-dashboard'));

/** {rss, pss, own} in MiB, open files and threads of one process, or null once it has gone. */
function sample(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const kib = (key) => Number(rollup.match(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
    const threads = Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/^Threads:\s+(\d+)/m)[1]);
    const files = readdirSync(`/proc/${pid}/fd`).length;
    return { rss: kib('Rss') / 1024, pss: kib('Pss') / 1024, own: kib('Anonymous') / 1024, files, threads };
  } catch {
    return null;
  }
}

/** Least-squares slope of ys over xs (hours): growth per hour. */
function slope(xs, ys) {
  const n = xs.length;
  const mx = xs.reduce((a, b) => a + b, 0) / n;
  const my = ys.reduce((a, b) => a + b, 0) / n;
  const sxx = xs.reduce((a, x) => a + (x - mx) ** 2, 0);
  return sxx === 0 ? 0 : xs.reduce((a, x, i) => a + (x - mx) * (ys[i] - my), 0) / sxx;
}

const loadavg = () => systemLoad().map((v) => v.toFixed(1)).join(' ');
const live = pages ? await livePages(['clock', 'rows', 'clock', 'rows']) : null;
const wall = pages ? null : await loopbackWall();
const pulse = pages ? null : await startPulse();
pulse?.playTone(minutes * 60 + 120, 0.5);
const x = await startDisplay({ size: '1920x1080x24' });
let items;
if (pages) {
  items = live.items;
} else if (stress) {
  const { levelmeter, clock } = wall.kinds;
  items = [
    ...Array.from({ length: 8 }, (_, i) => ({ ...levelmeter, id: `m${i + 1}` })),
    ...Array.from({ length: 4 }, (_, i) => ({ ...clock, id: `c${i + 1}` })),
  ];
} else {
  items = Object.values(wall.kinds);
}
const app = await launch({
  binary,
  display: x.display,
  settings: { dashboardSeeded: true, widgets: { count: items.length, items }, ...(wall && { ticker: wall.ticker }) },
  env: pages ? (ceiling ? { VELMORANT_PAGE_MEMORY_CEILING_MIB: String(ceiling) } : {}) : { ...wall.env, ...pulse.env },
});
let n = 0;
const writer = wall && setInterval(() => writeFileSync(wall.files.watched, `line ${++n}\n`), 1000);
const series = new Map(); // "name pid" → [{t, rss, pss, files, threads, engine}]
const ends = pages ? await pageEnds(app.child.pid) : null;
try {
  await sleep(20000); // the wall up, the video playing, the meter metering
  const began = Date.now();
  const what = pages
    ? `the wall of 4 live pages (2 clocks, 2 lists), a memory ceiling of ${ceiling ? `${ceiling} MiB` : "the machine's own"}`
    : stress ? 'the stress wall (8 meters on a tone, 4 clocks, the ticker)' : 'the nine-kind wall and the ticker';
  console.log(`${minutes} min of ${what} on ${binary}, a sample every ${every} s (RSS/PSS/own in MiB), load ${loadavg()}:`);
  for (;;) {
    const t = (Date.now() - began) / 3600000;
    const line = [];
    for (const { pid, name } of processTree(app.child.pid)) {
      const s = sample(pid);
      if (!s) continue;
      const engine = name.startsWith('WebKitWebProces') ? engineMemory(pid) : null;
      const key = `${name} ${pid}`;
      if (!series.has(key)) series.set(key, []);
      series.get(key).push({ t, ...s, engine });
      const counted = engine === null ? '' : ` (engine ${engine.toFixed(1)})`;
      line.push(`${name}: ${s.rss.toFixed(0)}/${s.pss.toFixed(0)}/${s.own.toFixed(1)}${counted} MiB ${s.files} fd ${s.threads} thr`);
    }
    console.log(`  ${(t * 60).toFixed(1).padStart(5)} min  ${line.join(' | ')}`);
    if (Date.now() - began >= minutes * 60000) break;
    await sleep(every * 1000);
  }
} finally {
  clearInterval(writer);
  ends?.stop();
  await app.stop();
  x.stop();
  await pulse?.stop();
  await wall?.stop();
  live?.stop();
}

console.log(`\nLoad at the end ${loadavg()}. Growth per hour (slope over the samples after the first | after the first ${settleMinutes} min) and saw-tooth (max − min).`);
let goal = 'Goal: the interface\'s web process ≤ 2 MiB/h after the first 10 min (+36.5 MiB/h before over two hours); every other process flat, open files and threads flat.';
if (stress) goal = 'Goal: the interface\'s web process ≤ 10 MiB/h after the first 10 min; every other process flat.';
if (pages) goal = 'Goal: every web process of the pages renewed before it passes its ceiling, and every page up again within seconds each time; the others flat.';
console.log(goal);
for (const [key, samples] of series) {
  const rest = samples.slice(1);
  if (rest.length < 2) continue;
  const late = rest.filter((s) => s.t * 60 >= settleMinutes);
  const fig = (k, unit, digits = 1) => {
    const per = (set) => {
      if (set.length < 2) return '—';
      const v = slope(set.map((s) => s.t), set.map((s) => s[k]));
      return `${v >= 0 ? '+' : ''}${v.toFixed(digits)}`;
    };
    const ys = rest.map((s) => s[k]);
    return `${k} ${per(rest)} | ${per(late)} ${unit}/h (saw-tooth ${(Math.max(...ys) - Math.min(...ys)).toFixed(digits)})`;
  };
  const engine = rest[0].engine === null ? '' : `  ${fig('engine', 'MiB')}`;
  console.log(`  ${key.padEnd(26)} ${fig('rss', 'MiB')}  ${fig('pss', 'MiB')}  ${fig('own', 'MiB')}${engine}  ${fig('files', '', 0)}  ${fig('threads', '', 0)}`);
}
if (pages) ends.print(series, live.shown, ceiling);
