// What a wall costs while it runs: the real program (the plain build, not the end-to-end one,
// whose remote control adds its own traffic) started under Xvfb at 1920×1080 on a wall of the
// caller's widgets, and the CPU of the program and every process below it, in % of one core,
// from /proc/<pid>/stat. A reference build (today's program) can run the same wall in the same
// benchmark, so that each figure stands beside the one it is compared with.
import { mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { execFileSync, spawn } from 'node:child_process';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, processTree, programEnv, startDisplay, sleep, BUILD } from '../tests/e2e/app.js';

const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

/** A command-line option's value, or the fallback. */
export function option(name, fallback) {
  const at = process.argv.indexOf(name);
  const value = at < 0 ? undefined : process.argv[at + 1];
  if (value === undefined) return fallback;
  return typeof fallback === 'number' ? Number(value) : value;
}

/** The builds to compare: `now` (this tree's) and, when given, `today` (--reference BINARY). */
export function builds() {
  const reference = option('--reference', process.env.VELMORANT_REFERENCE_BINARY ?? '');
  return { now: join(BUILD, 'velmorant-dashboard'), today: reference || null };
}

/** Ticks of the threads of a process, by thread name (summed over threads of one name). */
function threadTicks(pid) {
  const out = new Map();
  try {
    for (const t of readdirSync(`/proc/${pid}/task`)) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${t}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        out.set(name, (out.get(name) ?? 0) + Number(fields[11]) + Number(fields[12]));
      } catch {}
    }
  } catch {}
  return out;
}

/**
 * CPU per process over `seconds`, in % of one core; processes born meanwhile count from 0.
 * `threads` also gives the threads of the root process by name (its main thread under the
 * program's own name).
 */
export async function measureCpu(root, seconds) {
  const start = new Map(processTree(root).map((p) => [p.pid, p]));
  const startThreads = threadTicks(root);
  const began = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const end = processTree(root);
  const endThreads = threadTicks(root);
  const elapsed = Number(process.hrtime.bigint() - began) / 1e9;
  const share = (now, before) => ((now - before) / ticksPerSecond / elapsed) * 100;
  const rows = end.map(({ pid, name, ticks }) => ({ pid, name, cpu: share(ticks, start.get(pid)?.ticks ?? 0) }));
  const threads = new Map([...endThreads].map(([name, ticks]) => [name, share(ticks, startThreads.get(name) ?? 0)]));
  return { rows: rows.sort((a, b) => b.cpu - a.cpu), total: rows.reduce((sum, r) => sum + r.cpu, 0), threads };
}

/**
 * Runs `binary` on a wall of `items` (and the ticker `ticker`, when given) and measures it for
 * `seconds` after `warmup` seconds; `ready(app)` may wait for the wall before the warm-up.
 * Resolves with {rows, total}.
 */
export async function wallCpu({ binary, items, ticker, env = {}, seconds, warmup, ready }) {
  const x = await startDisplay({ size: '1920x1080x24' });
  const app = await launch({
    binary,
    display: x.display,
    settings: { dashboardSeeded: true, widgets: { count: items.length, items }, ...(ticker ? { ticker } : {}) },
    env,
  });
  try {
    await ready?.(app);
    await sleep(warmup * 1000);
    return await measureCpu(app.child.pid, seconds);
  } finally {
    await app.stop();
    x.stop();
  }
}

/**
 * The engine's floor for a widget's way of changing its picture: the CPU of a minimal window whose
 * page changes one pixel after `pattern` (bench/paint_floor.c), measured as a wall is.
 */
export async function floorCpu(pattern, { seconds, warmup }) {
  const x = await startDisplay({ size: '1920x1080x24' });
  const home = mkdtempSync(join(tmpdir(), 'velmorant-floor-'));
  try {
    return await processCpu(join(BUILD, 'velmorant-paint-floor'), [pattern], programEnv(home, x.display), { seconds, warmup });
  } finally {
    x.stop();
  }
}

/**
 * Starts the program at `path` with `args` and `env`, measures it as a wall is (`seconds` after
 * `warmup` seconds) and ends it. Resolves with {rows, total}.
 */
export async function processCpu(path, args, env, { seconds, warmup }) {
  const child = spawn(path, args, { env, stdio: 'ignore' });
  const exited = new Promise((r) => child.once('exit', r));
  try {
    await sleep(warmup * 1000);
    return await measureCpu(child.pid, seconds);
  } finally {
    child.kill('SIGKILL');
    await exited;
  }
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
export const pct = (v) => `${v.toFixed(2).padStart(6)} %`;

/**
 * Measures one wall `runs` times on each build, alternating them so that the machine's load
 * falls on both alike, and prints the medians: today's build, this one, and the goal. With
 * `floor` ({pattern, seconds, warmup}) the engine's floor for the widget's way of changing its
 * picture is measured in turn with them and printed below. With `beside` ({label, measure}, where
 * measure() resolves with {total}) another yardstick is measured in turn too and printed below with
 * what this build spends beyond it. `wall(binary)` resolves with {rows, total}. Resolves with
 * {today, now, floor, beside} (medians, or null).
 */
export async function compare(name, goal, runs, wall, floor = null, beside = null) {
  const { now, today } = builds();
  const figures = { today: [], now: [], floor: [], beside: [] };
  let lastRows = null;
  for (let i = 0; i < runs; i++) {
    if (today) figures.today.push((await wall(today)).total);
    const measured = await wall(now);
    figures.now.push(measured.total);
    lastRows = measured.rows;
    if (floor) figures.floor.push((await floorCpu(floor.pattern, floor)).total);
    if (beside) figures.beside.push((await beside.measure()).total);
  }
  const result = {
    today: today ? median(figures.today) : null,
    now: median(figures.now),
    floor: floor ? median(figures.floor) : null,
    beside: beside ? median(figures.beside) : null,
  };
  const before = result.today === null ? '' : `today ${pct(result.today)} → `;
  const load = loadavg().map((v) => v.toFixed(2)).join(' ');
  console.log(`${name.padEnd(44)} ${before}now ${pct(result.now)}   (goal ${goal}; medians of ${runs}; load ${load})`);
  for (const r of lastRows.filter((row) => row.cpu >= 0.05)) console.log(`    ${r.name.padEnd(22)} ${pct(r.cpu)}`);
  if (floor) {
    const times = (v) => `${(v / result.floor).toFixed(2)}×`;
    const against = result.today === null ? '' : `, today ${times(result.today)}`;
    console.log(`    engine floor: one pixel changed as ${floor.pattern.padEnd(7)} ${pct(result.floor)}: now ${times(result.now)} the floor${against}`);
  }
  if (beside) {
    const beyond = (v) => `${pct(v - result.beside).trim()} (${(v / result.beside).toFixed(2)}×)`;
    const today = result.today === null ? '' : `, today ${beyond(result.today)}`;
    console.log(`    ${beside.label} ${pct(result.beside)}: now ${beyond(result.now)} beyond it${today}`);
  }
  return result;
}
