// Events to the page and its memory: the core on the real GTK shell (the end-to-end test host,
// whose page is a plain one that keeps each event's payload, as a widget keeps its last frame)
// sends --frames level-meter frames (64 point pairs each, as a meter on a tone sends them) and
// --events other events at --rate events a second. The RSS of the page's process and of the
// program's own before and after (once the page has had --settle seconds), for the shell's way of
// sending events beside the way today's build sent them (a new script for every event, from the
// same host) and beside the same time with no events at all (the engine's own drift). Prints
// figures only.
//   node bench/event-memory.js [--frames 100000] [--events 100000] [--rate 2000] [--settle 20]
import { readFileSync } from 'node:fs';
import { processTree, sleep, startDisplay } from '../tests/e2e/app.js';
import { startHost } from '../tests/e2e/webhost.js';
import { option } from './wall_cpu.js';

const frames = option('--frames', 100_000);
const events = option('--events', 100_000);
const rate = option('--rate', 2000);
const settle = option('--settle', 20);

const rssMiB = (pid) => Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Rss:\s+(\d+) kB/m)[1]) / 1024;
const webProcess = (host) => processTree(host.pid).find((p) => p.name.startsWith('WebKitWebProc'));

/** The n-th frame of a meter on a tone, as the core writes it. */
function meterFrame(n) {
  const sl = Array.from({ length: 64 }, (_, i) => Math.fround(0.5 * Math.sin((n * 64 + i) / 7.6)));
  return { l: 0.5, r: 0.5, corr: 0.999, lufs: -9.03 + (n % 7) * 0.01, lufsIntegrated: -9.03, sl, sr: sl, stalled: null };
}
const otherEvent = (n) => ['files://changed', `w${n % 9}`];

// Today's build evaluated this script for every event.
const asScript = (name, payload) => `window.__velmorantEvent && window.__velmorantEvent(${JSON.stringify(name)},${JSON.stringify(payload)})`;

const ways = {
  'one fixed function (the shell now)': (host, name, payload) => host.call('@emit', { event: name, payload }),
  'a new script per event (today)': (host, name, payload) => host.call('@eval', { label: 'main', js: asScript(name, payload) }),
  'no events (the engine alone, same time)': null,
};

async function run(display, send) {
  const host = await startHost(display);
  try {
    await host.call('@eval', { label: 'main', js: 'window.__velmorantEvent = (name, payload) => { window.__kept = { name, payload }; }' });
    // The page loaded and still: its process's RSS steady over two seconds.
    let page = null;
    for (let last = -1, k = 0; k < 60; k++) {
      await sleep(2000);
      page = webProcess(host);
      const now = page ? rssMiB(page.pid) : -1;
      if (page && Math.abs(now - last) < 0.5) break;
      last = now;
    }
    const before = { page: rssMiB(page.pid), program: rssMiB(host.pid) };
    const total = frames + events;
    const began = Date.now();
    for (let k = 0; k < total; k += rate / 10) {
      if (send) {
        const batch = [];
        for (let j = k; j < Math.min(total, k + rate / 10); j++) {
          // The other events spread evenly among the frames.
          const other = Math.floor(((j + 1) * events) / total) > Math.floor((j * events) / total);
          const [name, payload] = other ? otherEvent(j) : ['levelmeter:levels:w1', meterFrame(j)];
          batch.push(send(host, name, payload));
        }
        await Promise.all(batch);
      }
      const due = began + ((k + rate / 10) / rate) * 1000;
      if (due > Date.now()) await sleep(due - Date.now());
    }
    await sleep(settle * 1000);
    const after = { page: rssMiB(page.pid), program: rssMiB(host.pid) };
    return { before, after, seconds: (Date.now() - began) / 1000 };
  } finally {
    await host.stop();
  }
}

const x = await startDisplay({ size: '1280x800x24' });
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
try {
  console.log(`${frames} meter frames and ${events} other events at ${rate}/s, RSS in MiB before → after (${settle} s later); goal: the page within 10 MiB of before`);
  for (const [way, send] of Object.entries(ways)) {
    const { before, after, seconds } = await run(x.display, send);
    const grew = (what) => {
      const d = after[what] - before[what];
      return `${before[what].toFixed(1)} → ${after[what].toFixed(1)} (${d >= 0 ? '+' : ''}${d.toFixed(1)})`;
    };
    console.log(`  ${way.padEnd(42)} page ${grew('page')}; program ${grew('program')}; ${seconds.toFixed(0)} s, load ${load()}`);
  }
} finally {
  x.stop();
}
