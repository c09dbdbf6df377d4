// Start-up benchmark: time from process start to the window shown and to the first command
// answered, and the memory of the idle program (with its web processes) after 60 seconds.
//   node bench/startup.js [--idle SECONDS]
import { readFileSync } from 'node:fs';
import { launch, startDisplay, visibleWindows, waitFor, sleep } from '../tests/e2e/app.js';
import { treeMemory } from './process_memory.js';

const idle = Number(process.argv[process.argv.indexOf('--idle') + 1]) || 60;

const x = await startDisplay({ wm: true });
const app = await launch({ display: x.display });
const t0 = app.started;
await waitFor(() => visibleWindows(x.display).length === 1, { step: 5, timeout: 30000, what: 'window' });
const shown = Date.now() - t0;
await app.invoke('app_version');
const answered = Date.now() - t0;
console.log(`window shown after        ${shown} ms`);
console.log(`first command answered    ${answered} ms (through the test page's control channel)`);
await sleep(idle * 1000);
console.log(`RSS after ${idle} s idle      ${(treeMemory(app.child.pid).rss / 1024).toFixed(1)} MiB (program and its web processes)`);
const coreRss = Number(readFileSync(`/proc/${app.child.pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);
console.log(`RSS of the core process   ${(coreRss / 1024).toFixed(1)} MiB`);
await app.stop();
x.stop();
