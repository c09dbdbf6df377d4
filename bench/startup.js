// Start-up benchmark: time from process start to the window shown, for the program as shipped
// and, in the same run and turn about, for a minimal one-view WebKitGTK window whose page asks for
// its window the same way (bench/minimal_window.c, built with the tests); then the ratio of the
// two medians. With --reference BINARY (today's build) that program takes its turn too, and its
// ratio stands beside this one's. Afterwards, on the end-to-end build, the first command answered
// and the memory of the idle program (with its web processes). First of all, the core's serving of
// the files the page loads at start (and of the largest file): time and the most memory held.
//   node bench/startup.js [--runs N] [--idle SECONDS] [--reference BINARY]
//   (after tools/build.sh; 11 runs by default)
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD, launch, programEnv, startDisplay, visibleWindows, waitFor, sleep } from '../tests/e2e/app.js';
import { treeMemory } from './process_memory.js';
import { median, option } from './wall_cpu.js';

const runs = option('--runs', 11);
const idle = option('--idle', 60);
const reference = option('--reference', '');
const spread = (xs) => `median ${median(xs)} ms (min ${Math.min(...xs)}, max ${Math.max(...xs)})`;

const served = execFileSync(join(BUILD, 'core_tests'), ['--gtest_also_run_disabled_tests', '--gtest_filter=AssetsBench.*']);
for (const line of served.toString().split('\n')) if (line.startsWith('asset ')) console.log(line);

const x = await startDisplay({ wm: true });

const shownAfter = async (started, title) => {
  await waitFor(() => visibleWindows(x.display, title).length === 1, { step: 5, timeout: 30000, what: title });
  return Date.now() - started;
};

async function minimalWindow() {
  const title = 'Minimal WebKitGTK window';
  const home = mkdtempSync(join(tmpdir(), 'velmorant-minimal-'));
  const started = Date.now();
  const child = spawn(join(BUILD, 'velmorant-minimal-window'), [title], {
    env: programEnv(home, x.display),
    stdio: 'ignore',
  });
  const exited = new Promise((r) => child.once('exit', r));
  try {
    return await shownAfter(started, `^${title}$`);
  } finally {
    child.kill('SIGKILL');
    await exited;
  }
}

async function dashboard(binary = join(BUILD, 'velmorant-dashboard')) {
  const app = await launch({ display: x.display, binary });
  try {
    return await shownAfter(app.started, '^Dashboard$');
  } finally {
    await app.stop();
  }
}

const minimal = [];
const ours = [];
const today = [];
await minimalWindow(); // warms the file cache for all: the web processes' libraries are shared
if (reference) await dashboard(reference);
for (let i = 0; i < runs; i++) {
  minimal.push(await minimalWindow());
  if (reference) today.push(await dashboard(reference));
  ours.push(await dashboard());
}
const ratio = (xs) => `${(median(xs) / median(minimal)).toFixed(2)}x`;
console.log(`window shown, ${runs} runs each, turn about`);
console.log(`  minimal WebKitGTK window     ${spread(minimal)}`);
if (reference) console.log(`  today's build                ${spread(today)}`);
console.log(`  Velmorant Dashboard          ${spread(ours)}`);
const before = reference ? `today ${ratio(today)} → ` : '';
console.log(`  ratio of the medians         ${before}now ${ratio(ours)} (goal <= 1.08x; 1.12x before)`);

const app = await launch({ display: x.display });
await waitFor(() => visibleWindows(x.display).length === 1, { step: 5, timeout: 30000, what: 'window' });
await app.invoke('app_version');
console.log(`first command answered      ${Date.now() - app.started} ms (end-to-end build, through its control channel)`);
if (idle > 0) {
  await sleep(idle * 1000);
  console.log(`RSS after ${idle} s idle      ${(treeMemory(app.child.pid).rss / 1024).toFixed(1)} MiB (program and its web processes)`);
  const coreRss = Number(readFileSync(`/proc/${app.child.pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);
  console.log(`RSS of the core process   ${(coreRss / 1024).toFixed(1)} MiB`);
}
await app.stop();
x.stop();
