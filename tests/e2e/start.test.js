// The real program's first seconds, in screenshots 0.2 s apart from its start: the window never
// shows a light frame before the dark splash, and a web-page widget's view appears only once the
// splash has gone and the frame stands. From then on the view shows what its page paints (a
// page's own white ground before its first paint, on a busy machine), the rest stays dark.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { RESULTS, launch, screenshot, startDisplay, visibleWindows, waitFor, windowGeometry } from './app.js';
import { pageServer, html } from './webhost.js';

const RED = 'srgb(224,48,32)';
const SPLASH = 'srgb(26,26,21)'; // the splash's ground in the dark mode of the default theme

/**
 * Two pixels of a region of a screenshot, the region's mean brightness (0 to 1), and its mean
 * brightness beside `panel` (a rectangle of the region, blacked out).
 */
function look(file, region, [a, b], panel) {
  const crop = [file, '-crop', `${region.width}x${region.height}+${region.x}+${region.y}`, '+repage'];
  const out = execFileSync('convert', [...crop, '-format', `%[pixel:p{${a[0]},${a[1]}}] %[pixel:p{${b[0]},${b[1]}}] %[fx:mean]`, 'info:']);
  const [first, second, mean] = out.toString().trim().split(' ');
  const hole = `rectangle ${panel.x},${panel.y} ${panel.x + panel.width - 1},${panel.y + panel.height - 1}`;
  const beside = execFileSync('convert', [...crop, '-fill', 'black', '-draw', hole, '-format', '%[fx:mean]', 'info:']);
  return { first, second, brightness: Number(mean), beside: Number(beside.toString()) };
}

test('the first frames of a start', { timeout: 120000 }, async (t) => {
  const server = await pageServer(['127.0.0.1'], {
    '/page': (req, res) => html(res, `<div style="background:#E03020;height:100vh"></div>`),
  });
  t.after(() => server.stop());
  const x = await startDisplay({ size: '1280x900x24' });
  t.after(() => x.stop());
  mkdirSync(RESULTS, { recursive: true });
  for (const f of readdirSync(RESULTS).filter((f) => /^start-\d+\.png$/.test(f))) execFileSync('rm', [join(RESULTS, f)]);
  // Frames of the screen 0.2 s apart, from the moment the program is started.
  const recorder = spawn('ffmpeg', ['-loglevel', 'error', '-f', 'x11grab', '-draw_mouse', '0', '-framerate', '5', '-video_size',
    '1280x900', '-i', x.display, '-start_number', '0', join(RESULTS, 'start-%03d.png')], { stdio: ['pipe', 'ignore', 'ignore'] });
  const recorded = new Promise((r) => recorder.once('exit', r));
  const app = await launch({
    display: x.display,
    settings: {
      dashboardSeeded: true,
      widgets: {
        count: 2,
        items: [
          { id: 'w1', kind: 'html', title: 'Studio', url: `http://127.0.0.1:${server.port}/page` },
          { id: 'w2', kind: 'clock' },
        ],
      },
    },
  });
  t.after(() => app.stop());
  await waitFor(() => server.find((r) => r.path === '/page'), { timeout: 60000, what: 'the page loaded' });

  // Where the window and its page lie, the middle of the web page's panel, and a point of the
  // clock's panel that its card leaves free: the splash covers both until it has faded out.
  const where = async () => {
    const w = windowGeometry(x.display);
    const layout = await app.eval(`(() => {
      const rect = (text) => [...document.querySelectorAll('.dv-widget-body')]
        .find((b) => b.textContent.includes(text)).getBoundingClientRect();
      const page = rect('Studio');
      const panel = { x: Math.floor(page.left), y: Math.floor(page.top), width: Math.ceil(page.width), height: Math.ceil(page.height) };
      const clock = document.querySelector('.dv-widget-body:has([data-widget="w2"])').getBoundingClientRect();
      return { inner: innerHeight, panel, page: [page.left + page.width / 2, page.top + page.height / 2],
        ground: [clock.left + 8, clock.top + 8] };
    })()`);
    const top = w.height - layout.inner; // the menu bar
    return {
      page: { x: w.x, y: w.y + top, width: w.width, height: layout.inner },
      panel: layout.panel,
      probes: [layout.page, layout.ground].map(([px, py]) => [Math.round(px), Math.round(py)]),
    };
  };

  // Recorded until the page shows on the screen where the window now stands, and two frames beyond.
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  let page;
  let probes;
  let panel;
  await waitFor(
    async () => {
      ({ page, probes, panel } = await where());
      return look(screenshot(x.display, 'start-now.png'), page, probes, panel).first === RED;
    },
    { timeout: 60000, step: 200, what: 'the page on the screen' },
  );
  const recordedFrames = () => readdirSync(RESULTS).filter((f) => /^start-\d+\.png$/.test(f)).length;
  const seen = recordedFrames();
  await waitFor(() => recordedFrames() >= seen + 2, { timeout: 10000, what: 'two more recorded frames' });
  recorder.stdin.end('q');
  await recorded;

  const files = readdirSync(RESULTS).filter((f) => /^start-\d+\.png$/.test(f)).sort();
  const frames = files.map((f, i) => ({ at: i * 200, file: f, ...look(join(RESULTS, f), page, probes, panel) }));
  const shown = frames.filter((f) => f.brightness > 0 || f.second !== 'srgb(0,0,0)');
  t.diagnostic(`${frames.length} frames; the window shows from ${shown[0]?.at} ms`);
  const last = frames.at(-1);
  assert.equal(last.first, RED, 'the page shows in the end');
  assert.ok(shown.some((f) => f.second === SPLASH), 'the splash was seen');
  for (const f of shown) {
    const stands = f.second === last.second;
    const light = stands ? f.beside : f.brightness;
    assert.ok(light < 0.3, `no light frame: ${f.file} at ${f.at} ms has brightness ${light.toFixed(2)}${stands ? ' beside the page' : ''}`);
    if (f.first === RED) assert.ok(stands, `the page shows over the splash in ${f.file} at ${f.at} ms`);
  }
});
