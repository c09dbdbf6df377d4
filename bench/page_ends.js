// The ends of the web processes that serve a program's pages (every web process below it but its
// interface's own), watched four times a second, and what the day-on-wall benchmark prints of
// them: the highest memory each was seen at against the ceiling, and how long each page took to be
// up again after each end (an end is seen within a quarter of a second).
import { waitFor, webProcesses } from '../tests/e2e/app.js';

const KILL_THRESHOLD = 0.9; // the share of the ceiling at which the program has the engine end a process
const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;

/** Starts watching once the interface's web process, the first, is there; `stop` ends the watch, `print` the figures. */
export async function pageEnds(programPid) {
  const [ownPage] = await waitFor(() => webProcesses(programPid).length && webProcesses(programPid), { what: 'a web process' });
  const alive = new Set();
  const ended = []; // {pid, at}
  const timer = setInterval(() => {
    const now = new Set(webProcesses(programPid).filter((p) => p !== ownPage));
    for (const pid of alive) if (!now.has(pid)) ended.push({ pid, at: Date.now() });
    alive.clear();
    for (const pid of now) alive.add(pid);
  }, 250);
  return {
    stop: () => clearInterval(timer),
    /** series: "name pid" → samples with `engine`; shown: page id → times it came up. */
    print(series, shown, ceiling) {
      const bound = ceiling ? `, ended by the engine at ${(ceiling * KILL_THRESHOLD).toFixed(0)} MiB of its ${ceiling} MiB ceiling` : '';
      console.log(`\nWeb processes of the pages (the engine's own count of their memory${bound}):`);
      const ends = new Map(ended.map((e) => [e.pid, e.at]));
      for (const [key, samples] of series) {
        const pid = Number(key.split(' ').at(-1));
        if (!key.startsWith('WebKitWebProces') || pid === ownPage) continue;
        const highest = Math.max(...samples.map((s) => s.engine));
        const within = ceiling ? (highest <= ceiling ? ', within its ceiling' : `, PAST its ceiling by ${(highest - ceiling).toFixed(1)} MiB`) : '';
        const fate = ends.has(pid) ? 'ended' : 'still running';
        console.log(`  ${key.padEnd(26)} highest seen ${highest.toFixed(1)} MiB${within}, last ${samples.at(-1).engine.toFixed(1)} MiB; ${fate}`);
      }
      console.log(`Renewals: ${ended.length}.`);
      const backs = [];
      for (const { pid, at } of ended) {
        const line = [...shown.keys()].sort().map((id) => {
          const up = shown.get(id).find((t) => t > at);
          if (up !== undefined) backs.push(up - at);
          return `${id} ${up === undefined ? 'NOT BACK' : seconds(up - at)}`;
        });
        console.log(`  process ${pid} ended: each page up again after ${line.join(', ')}`);
      }
      if (backs.length) console.log(`Pages up again after an end: at most ${seconds(Math.max(...backs))}, median ${seconds(backs.sort((a, b) => a - b)[backs.length >> 1])}.`);
    },
  };
}
