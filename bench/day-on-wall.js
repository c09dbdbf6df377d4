// A day on the wall, shortened: the real program (the plain build, not the end-to-end one, whose
// remote control posts every meter frame) on a nine-kind loopback wall (a video playing, the
// level meter on a tone of a private PulseAudio null sink, a watched file written every second)
// for --minutes minutes; with --stress, a wall that multiplies the work of every frame instead
// (eight meters on the tone, four clocks and the ticker). Every --every seconds the RSS, PSS, own
// memory, open files and threads of every process are sampled; at the end each process's growth
// per hour (the slope of a straight line through the samples after the first, and through those
// after the first --settle minutes) and its saw-tooth (largest minus smallest) are printed. The
// own memory is the process's anonymous memory, where a leak shows: RSS also counts the pages of
// the libraries it has run (the software renderer's LLVM alone is 44 MiB), which the kernel reads
// in as they are first used and drops again when memory runs short.
//   node bench/day-on-wall.js [--minutes 30] [--every 60] [--settle 10] [--stress] [--binary PATH]
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { loadavg as systemLoad } from 'node:os';
import { join } from 'node:path';
import { BUILD, launch, processTree, sleep, startDisplay } from '../tests/e2e/app.js';
import { startPulse } from '../tests/e2e/pulse.js';
import { option } from './wall_cpu.js';
import { loopbackWall } from './loopback_wall.js';

const minutes = option('--minutes', 30);
const every = option('--every', 60);
const settleMinutes = option('--settle', 10);
const stress = process.argv.includes('--stress');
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
const wall = await loopbackWall();
const pulse = await startPulse();
pulse.playTone(minutes * 60 + 120, 0.5);
const x = await startDisplay({ size: '1920x1080x24' });
const { levelmeter, clock } = wall.kinds;
const items = stress
  ? [
      ...Array.from({ length: 8 }, (_, i) => ({ ...levelmeter, id: `m${i + 1}` })),
      ...Array.from({ length: 4 }, (_, i) => ({ ...clock, id: `c${i + 1}` })),
    ]
  : Object.values(wall.kinds);
const app = await launch({
  binary,
  display: x.display,
  settings: { dashboardSeeded: true, widgets: { count: items.length, items }, ticker: wall.ticker },
  env: { ...wall.env, ...pulse.env },
});
let n = 0;
const writer = setInterval(() => writeFileSync(wall.files.watched, `line ${++n}\n`), 1000);
const series = new Map(); // "name pid" → [{t, rss, pss, files, threads}]
try {
  await sleep(20000); // the wall up, the video playing, the meter metering
  const began = Date.now();
  const what = stress ? 'the stress wall (8 meters on a tone, 4 clocks, the ticker)' : 'the nine-kind wall and the ticker';
  console.log(`${minutes} min of ${what} on ${binary}, a sample every ${every} s (RSS/PSS/own in MiB), load ${loadavg()}:`);
  for (;;) {
    const t = (Date.now() - began) / 3600000;
    const line = [];
    for (const { pid, name } of processTree(app.child.pid)) {
      const s = sample(pid);
      if (!s) continue;
      const key = `${name} ${pid}`;
      if (!series.has(key)) series.set(key, []);
      series.get(key).push({ t, ...s });
      line.push(`${name}: ${s.rss.toFixed(0)}/${s.pss.toFixed(0)}/${s.own.toFixed(1)} MiB ${s.files} fd ${s.threads} thr`);
    }
    console.log(`  ${(t * 60).toFixed(1).padStart(5)} min  ${line.join(' | ')}`);
    if (Date.now() - began >= minutes * 60000) break;
    await sleep(every * 1000);
  }
} finally {
  clearInterval(writer);
  await app.stop();
  x.stop();
  await pulse.stop();
  await wall.stop();
}

console.log(`\nLoad at the end ${loadavg()}. Growth per hour (slope over the samples after the first | after the first ${settleMinutes} min) and saw-tooth (max − min).`);
console.log(
  stress
    ? 'Goal: the interface\'s web process ≤ 10 MiB/h after the first 10 min; every other process flat.'
    : 'Goal: the interface\'s web process ≤ 2 MiB/h after the first 10 min (+36.5 MiB/h before over two hours); every other process flat, open files and threads flat.',
);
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
  console.log(`  ${key.padEnd(26)} ${fig('rss', 'MiB')}  ${fig('pss', 'MiB')}  ${fig('own', 'MiB')}  ${fig('files', '', 0)}  ${fig('threads', '', 0)}`);
}
