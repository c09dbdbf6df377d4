// Memory of the whole program (core, network and web processes) with 1, 8 and 32 web-page
// widgets on loopback pages, each widget on a page of its own across eight loopback hosts.
//   node bench/web_processes.js [--settle SECONDS] [--counts 1,8,32]
import { launch, startDisplay, waitFor, sleep, webProcesses } from '../tests/e2e/app.js';
import { pageServer, html } from '../tests/e2e/webhost.js';
import { treeMemory } from './process_memory.js';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const settle = Number(arg('--settle', 10));
const counts = arg('--counts', '1,8,32').split(',').map(Number);
const hosts = Array.from({ length: 8 }, (_, i) => `127.0.0.${i + 1}`);

// A small page of the kind a wall shows: styled text, a picture and a clock ticking in script.
const page = (req, res, url) =>
  html(
    res,
    `<h1 style="font:600 28px sans-serif;margin:12px">Studio page ${url.searchParams.get('n')}</h1>
     <p style="font:15px/1.5 serif;margin:12px">${'The quick brown fox jumps over the lazy dog. '.repeat(40)}</p>
     <svg width="120" height="120"><circle cx="60" cy="60" r="50" fill="#3a7"/></svg>
     <p id="t" style="font:20px monospace;margin:12px"></p>
     <script>setInterval(() => (document.getElementById('t').textContent = new Date().toISOString()), 1000)</script>`,
  );

const server = await pageServer(hosts, { '/page': page });
const mib = (kib) => (kib / 1024).toFixed(1);
const results = [];
for (const n of counts) {
  const x = await startDisplay({ wm: true });
  const items = Array.from({ length: n }, (_, i) => ({
    id: `w${i + 1}`,
    kind: 'html',
    url: `http://${hosts[i % hosts.length]}:${server.port}/page?n=${i + 1}`,
  }));
  const before = server.requests.length;
  const app = await launch({ display: x.display, settings: { dashboardSeeded: true, widgets: { count: n, items } } });
  try {
    await waitFor(() => server.requests.length - before >= n, { timeout: 120000, step: 250, what: `${n} pages` });
    await sleep(settle * 1000);
    const m = treeMemory(app.child.pid);
    const web = webProcesses(app.child.pid).length;
    results.push({ n, ...m, web });
    console.log(`${String(n).padStart(2)} widgets: RSS ${mib(m.rss).padStart(7)} MiB  PSS ${mib(m.pss).padStart(7)} MiB  ` +
      `(${m.processes.length} processes, ${web} web processes)`);
  } finally {
    await app.stop();
    x.stop();
  }
}
server.stop();
const first = results[0];
for (const r of results.slice(1)) {
  console.log(`PSS per further widget, ${first.n} → ${r.n}: ${mib((r.pss - first.pss) / (r.n - first.n))} MiB (goal ≤ 60 MB)`);
}
