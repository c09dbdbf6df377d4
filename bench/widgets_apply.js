// Benchmark of widgets_apply with 32 unchanged views: the cost of the body on the fake shell, and on
// the real GTK shell (test host under Xvfb, 32 live pages from a loopback server) the time from
// the call to its answer and the window-shell operations one unchanged apply causes. The real
// figure includes one trip to the GTK main thread (window lookup, scale and size reads), whose
// wait depends on how busy that thread is with the 32 pages.
//   node bench/widgets_apply.js        (after building core_tests and velmorant-e2e-host)
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { BUILD, startDisplay, sleep } from '../tests/e2e/app.js';
import { startHost, pageServer, html } from '../tests/e2e/webhost.js';

const fake = execFileSync(join(BUILD, 'core_tests'), [
  '--gtest_also_run_disabled_tests', '--gtest_filter=BenchTest.DISABLED_UnchangedApplyOf32Views',
]).toString();
for (const line of fake.split('\n').filter((l) => l.startsWith('fake shell:'))) console.log(line);

const server = await pageServer(['127.0.0.1'], { '/p': (req, res) => html(res, 'page') });
const x = await startDisplay();
const host = await startHost(x.display);
try {
  await host.call('show_main_window');
  const views = Array.from({ length: 32 }, (_, i) => ({
    id: `w${i}`, url: `http://127.0.0.1:${server.port}/p?${i}`, x: 40 * (i % 8), y: 100 * Math.floor(i / 8),
    width: 120, height: 80, visible: true, zoom: 1.25, suppressPopups: i % 2 === 0, xToken: i % 3 === 0 ? 'tok' : '',
  }));
  const args = { views, viewport: { width: 1280, height: 775 }, scrollbar: { thumb: '#888888', mode: 'dark' } };
  await host.call('widgets_apply', args);
  await sleep(1000);
  await host.call('@counts');
  // Turn about, so that the three trips share the machine's load: the apply, app_version (sync,
  // no web-view work), and app_version carrying the same arguments (the cost of sending them).
  const rounds = 300;
  const trips = {
    apply: () => host.call('widgets_apply', args),
    version: () => host.call('app_version'),
    versionWithArgs: () => host.call('app_version', args),
  };
  const times = Object.fromEntries(Object.keys(trips).map((k) => [k, []]));
  for (let i = 0; i < rounds; i++) {
    for (const [name, trip] of Object.entries(trips)) {
      const t = process.hrtime.bigint();
      await trip();
      times[name].push(Number(process.hrtime.bigint() - t) / 1000);
    }
  }
  const counts = await host.call('@counts');
  const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
  const [us, base, carried] = [median(times.apply), median(times.version), median(times.versionWithArgs)];
  const reads = new Set(['has_window', 'has_webview', 'webview_labels', 'scale_factor', 'physical_size']);
  const perCall = Object.fromEntries(Object.entries(counts).map(([k, v]) => [k, v / rounds]));
  const changes = Object.entries(counts).filter(([k]) => !reads.has(k));
  console.log(`real shell: widgets_apply of 32 unchanged views: median ${us.toFixed(0)} us per call from the test to the answer (${rounds} calls, turn about)`);
  console.log(`real shell: the same trip for app_version (sync, no web-view work): median ${base.toFixed(0)} us; ratio ${(us / base).toFixed(2)}x`);
  console.log(`real shell: app_version carrying the same arguments: median ${carried.toFixed(0)} us; widgets_apply ${(us / carried).toFixed(2)}x that`);
  console.log(`real shell: operations per call: ${JSON.stringify(perCall)}`);
  console.log(`real shell: web-view operations beyond lookups and size reads: ${changes.length ? JSON.stringify(Object.fromEntries(changes)) : 0}`);
} finally {
  await host.stop();
  x.stop();
  server.stop();
}
