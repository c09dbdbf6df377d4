// Level-meter CPU benchmark: the real program under Xvfb with one level meter metering a tone on
// a private PulseAudio null sink for 60 s: the CPU of its "levelmeter" thread, and of the program
// with its web processes against the same run with an empty wall.
//   node bench/levelmeter.js [--seconds N]
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD, launch, processTree, startDisplay, sleep, waitFor } from '../tests/e2e/app.js';
import { startPulse } from '../tests/e2e/pulse.js';

const seconds = Number(process.argv[process.argv.indexOf('--seconds') + 1]) || 60;
const TICKS = 100; // clock ticks a second

/** utime + stime of a /proc stat file, in ticks. */
function ticks(file) {
  const fields = readFileSync(file, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

const treeTicks = (pid) => processTree(pid).reduce((sum, { pid: p }) => {
  try {
    return sum + ticks(`/proc/${p}/stat`);
  } catch {
    return sum;
  }
}, 0);

function meterThread(pid) {
  for (const t of readdirSync(`/proc/${pid}/task`)) {
    try {
      if (readFileSync(`/proc/${pid}/task/${t}/comm`, 'utf8').trim() === 'levelmeter') return `/proc/${pid}/task/${t}/stat`;
    } catch {}
  }
  return null;
}

async function run(withMeter) {
  const pulse = await startPulse();
  pulse.playTone(seconds + 30, 0.5);
  const x = await startDisplay();
  const items = withMeter
    ? [{ id: 'w1', kind: 'levelmeter', url: '', audioDeviceId: '', audioSource: 'live', meterMode: 'ppm' }]
    : [];
  const app = await launch({
    display: x.display,
    env: pulse.env,
    binary: join(BUILD, 'velmorant-dashboard'),
    settings: { dashboardSeeded: true, widgets: { count: items.length, items } },
  });
  try {
    const pid = app.child.pid;
    let thread = null;
    if (withMeter) thread = await waitFor(() => meterThread(pid), { timeout: 30000, what: 'the levelmeter thread' });
    await sleep(5000); // settle: the page painted, the sink's monitor delivering
    const t0 = treeTicks(pid);
    const m0 = thread ? ticks(thread) : 0;
    await sleep(seconds * 1000);
    const total = (treeTicks(pid) - t0) / TICKS / seconds;
    const meter = thread ? (ticks(thread) - m0) / TICKS / seconds : 0;
    return { total, meter };
  } finally {
    await app.stop();
    x.stop();
    await pulse.stop();
  }
}

const pct = (v) => `${(v * 100).toFixed(1)} % of a core`;
const without = await run(false);
const withMeter = await run(true);
console.log(`levelmeter thread over ${seconds} s of tone: ${pct(withMeter.meter)}`);
console.log(`program + web processes, one level meter: ${pct(withMeter.total)}`);
console.log(`program + web processes, empty wall:      ${pct(without.total)}`);
