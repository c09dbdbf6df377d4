// Memory of a process and every process below it (the program with its web processes), read
// from /proc: resident set (RSS) and proportional set (PSS, shared pages split among sharers);
// and the memory of a web process as the engine itself counts it.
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

/**
 * A web process's memory as WebKit counts it against its memory limit, in MiB: the private dirty
 * pages of its anonymous mappings, its heap and its stacks (/proc/PID/smaps); null once it has gone.
 */
export function engineMemory(pid) {
  let text;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  } catch {
    return null;
  }
  let counted = false;
  let kib = 0;
  for (const line of text.split('\n')) {
    const mapping = line.match(/^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/);
    if (mapping) {
      const path = mapping[1];
      counted = path === '' || path === '[heap]' || path.startsWith('[stack');
    } else if (counted && line.startsWith('Private_Dirty:')) {
      kib += Number(line.match(/(\d+) kB/)[1]);
    }
  }
  return kib / 1024;
}
