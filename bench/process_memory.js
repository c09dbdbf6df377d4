// Memory of a process and every process below it (the program with its web processes), read
// from /proc: resident set (RSS) and proportional set (PSS, shared pages split among sharers).
import { readFileSync } from 'node:fs';
import { processTree } from '../tests/e2e/app.js';

/** {rss, pss} in KiB, summed over the tree, and the processes counted. */
export function treeMemory(pid) {
  const processes = processTree(pid);
  let rss = 0;
  let pss = 0;
  for (const { pid: p } of processes) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      rss += Number(rollup.match(/^Rss:\s+(\d+) kB/m)?.[1] ?? 0);
      pss += Number(rollup.match(/^Pss:\s+(\d+) kB/m)?.[1] ?? 0);
    } catch {}
  }
  return { rss, pss, processes };
}
