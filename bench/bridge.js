// Bridge figures: how long a cheap command waits behind large messages the page sends, and the
// program's peak memory meanwhile, beside the bounds (messages up to 65 MiB of JSON text taken, a
// cheap command answered within 250 ms). Each burst runs in the real program under Xvfb (the
// end-to-end build, its messages posted as the page's invoke posts them) and, as the floor, in a
// bare WebKitGTK window whose handler answers every message at once without reading it
// (bench/bridge_floor.c): what the engine itself spends carrying them. Each runs in a fresh
// process, so that its peak is its own; the program's is measured with its wall running, the
// floor's on a blank page. The wait is counted from when the cheap command is posted, after the
// page has posted the large ones. Prints figures only.
//   node bench/bridge.js [--rounds N]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD, launch, programEnv, startDisplay, visibleWindows, waitFor } from '../tests/e2e/app.js';
import { median, option } from './wall_cpu.js';

const rounds = option('--rounds', 3);
const MiB = 1024 * 1024;
const BURSTS = [
  { label: 'a cheap command alone', char: 'x', chars: 0, count: 0 },
  { label: 'one message of 60 MiB (ASCII), taken', char: 'x', chars: 60 * MiB, count: 1 },
  { label: 'five messages of 60 MiB (ASCII), taken', char: 'x', chars: 60 * MiB, count: 5 },
  { label: 'one message of 10 Mi "\\u0001" (60 MiB of JSON), taken', char: '\u0001', chars: 10 * MiB, count: 1 },
  { label: 'three messages of 60 Mi "\\u0001" (360 MiB of JSON each), refused', char: '\u0001', chars: 60 * MiB, count: 3 },
];

// Resolves with the figures of one burst: the cheap command's wait, and how long until every answer.
const script = ({ char, chars, count }) => `async (post) => {
  const pad = ${JSON.stringify(char)}.repeat(${chars});
  pad.indexOf('\\u0002');
  const large = [];
  for (let i = 0; i < ${count}; i++) large.push(post({ cmd: 'app_version', args: { pad } }).catch((e) => String(e)));
  const t = performance.now();
  await post({ cmd: 'plugin:window|is_fullscreen', args: {} });
  const cheap = performance.now() - t;
  const answers = await Promise.all(large);
  return { cheap, all: performance.now() - t, answers: answers.map((a) => String(a).slice(0, 60)) };
}`;

const peakOf = (pid) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmHWM:\s+(\d+)/)[1]) / 1024;

async function inProgram(x, burst) {
  const app = await launch({ display: x.display });
  try {
    await waitFor(() => visibleWindows(x.display).length === 1, { timeout: 90000, what: 'the window' });
    await waitFor(() => app.eval(`!document.querySelector('.splash') && !!document.querySelector('.dv-sash')`), { timeout: 90000, what: 'the wall' });
    const rest = peakOf(app.child.pid);
    const figures = await app.eval(`(${script(burst)})((m) => window.__e2eInvoke(m.cmd, m.args))`, 600000);
    return { ...figures, peak: peakOf(app.child.pid), rest };
  } finally {
    await app.stop();
  }
}

async function inFloor(x, burst) {
  const child = spawn(join(BUILD, 'velmorant-bridge-floor'), [script(burst)], {
    env: programEnv(mkdtempSync(join(tmpdir(), 'velmorant-bench-floor-')), x.display),
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  await new Promise((r) => child.once('exit', r));
  const { figures, peakKiB } = JSON.parse(out);
  return { ...figures, peak: peakKiB / 1024 };
}

const ms = (v) => `${v.toFixed(0)} ms`;
const mib = (v) => `${v.toFixed(0)} MiB`;
const line = (runs, key, unit) => `${unit(median(runs.map((r) => r[key])))} (${runs.map((r) => unit(r[key])).join(', ')})`;

const x = await startDisplay();
try {
  console.log(`bridge: messages taken up to 65 MiB of JSON text; medians of ${rounds} bursts, each in a fresh process`);
  for (const burst of BURSTS) {
    const program = [];
    const floor = [];
    for (let i = 0; i < rounds; i++) {
      program.push(await inProgram(x, burst));
      floor.push(await inFloor(x, burst));
    }
    console.log(burst.label);
    console.log(`  cheap command waits   ${line(program, 'cheap', ms)}; bound 250 ms`);
    console.log(`    floor, the engine carrying them to a bare handler: ${line(floor, 'cheap', ms)}`);
    console.log(`  every answer after    ${line(program, 'all', ms)}; floor ${line(floor, 'all', ms)}`);
    console.log(`  peak memory           ${line(program, 'peak', mib)}, ${mib(median(program.map((r) => r.rest)))} before`);
    console.log(`    floor: ${line(floor, 'peak', mib)}`);
    if (burst.count) console.log(`  answered              ${[...new Set(program.flatMap((r) => r.answers))].join(' | ')}`);
  }
} finally {
  x.stop();
}
