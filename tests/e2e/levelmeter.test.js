// The real program under Xvfb with a level-meter wall, a tone playing into a private PulseAudio
// null sink: the PPM bars stand at -6 dB (yellow, no red), the goniometer draws a vertical line
// and the loudness tab reads about -6.0 LUFS; a meter comes back by itself after its server went
// away or stood still.
import { test } from 'node:test';
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';
import { launch, pageOrigin, startDisplay, screenshot, pixel, visibleWindows, waitFor } from './app.js';
import { startPulse } from './pulse.js';

/** [r, g, b] of a pixel as ImageMagick names it. */
function rgb(file, x, y) {
  const m = pixel(file, x, y).match(/(\d+),(\d+),(\d+)/);
  return m ? m.slice(1, 4).map(Number) : [0, 0, 0];
}
/** How many pixels of a region of a screenshot are lit green (the goniometer's dots). */
function litGreen(file, x, y, width, height) {
  const txt = execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, 'txt:-']).toString();
  let n = 0;
  for (const m of txt.matchAll(/\((\d+),(\d+),(\d+)/g)) if (Number(m[2]) > 100 && Number(m[1]) < 100) n++;
  return n;
}
const near = ([r, g, b], [R, G, B], d = 40) => Math.abs(r - R) < d && Math.abs(g - G) < d && Math.abs(b - B) < d;
const YELLOW = [0xea, 0xb3, 0x08];
const GREEN = [0x22, 0xc5, 0x5e];
const RED = [0xef, 0x44, 0x44];

// A private audio server playing a tone (or, `paused`, standing still and silent), a display, and
// the program with one level meter (w1) on its wall; all three end with the test.
async function meterWall(t, { paused = false } = {}) {
  const pulse = await startPulse();
  t.after(() => pulse.stop());
  if (paused) pulse.pause();
  else pulse.playTone(60, 0.5);
  const x = await startDisplay();
  t.after(() => x.stop());
  const app = await launch({
    display: x.display,
    env: pulse.env,
    settings: {
      dashboardSeeded: true,
      widgets: {
        count: 1,
        items: [{ id: 'w1', kind: 'levelmeter', url: '', audioDeviceId: '', audioSource: 'live', meterMode: 'ppm' }],
      },
    },
  });
  t.after(() => app.stop());
  return { pulse, x, app };
}

test('a level meter on the wall meters a tone', async (t) => {
  const { x, app } = await meterWall(t);

  // Frames with the tone's peaks (the null sink's monitor needs about two seconds).
  // The smoothed correlation and the 400-ms window take a second or so to settle.
  const settled = ({ l, corr, lufs }) => l > 0.45 && corr > 0.99 && Math.abs(lufs + 6) < 0.2;
  const frame = await waitFor(
    () => app.events.find((e) => e.name === 'levelmeter:levels:w1' && settled(e.payload)),
    { timeout: 20000, what: 'frames with the tone' },
  );
  const last = frame.payload;
  assert.ok(Math.abs(last.l - 0.5) < 0.01 && Math.abs(last.r - 0.5) < 0.01, JSON.stringify(last));
  assert.equal(last.stalled, null);

  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'window' });
  const where = await app.eval(`(() => {
    const box = (el) => { const r = el.getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height }; };
    const ppm = document.querySelector('.levelmeter-widget .ppm canvas');
    const gonio = document.querySelector('.levelmeter-widget .goniometer');
    return ppm && gonio ? { ppm: box(ppm), gonio: box(gonio) } : null;
  })()`);
  assert.ok(where, 'the meter is on the wall');
  const { x: left, y: top } = await pageOrigin(x, app);

  // PPM: h = canvas height - 32; y(dB) = h - (dB + 60) / 70 * h; the left bar spans 0..(94-38)/2.
  const h = where.ppm.height - 32;
  const at = (db) => [Math.round(left + where.ppm.x + 14), Math.round(top + where.ppm.y + h - ((db + 60) / 70) * h)];
  const gc = [Math.round(left + where.gonio.x + where.gonio.width / 2), Math.round(top + where.gonio.y + where.gonio.height / 2)];
  const R = where.gonio.width / 2 - 4;
  let file;
  await waitFor(
    () => {
      file = screenshot(x.display, 'levelmeter-e2e-ppm.png');
      const line = litGreen(file, gc[0] - 2, Math.round(gc[1] - R * 0.7), 5, Math.round(R * 1.4));
      return near(rgb(file, ...at(-10)), YELLOW) && line > 10;
    },
    { timeout: 10000, step: 300, what: 'a yellow bar and a vertical goniometer line' },
  );
  assert.ok(near(rgb(file, ...at(-30)), GREEN), `green at -30 dB: ${rgb(file, ...at(-30))}`);
  assert.ok(!near(rgb(file, ...at(-1)), RED), `no red above -3 dB: ${rgb(file, ...at(-1))}`);
  // Off the vertical line the goniometer is dark.
  const side = litGreen(file, Math.round(gc[0] + R * 0.2), Math.round(gc[1] - R * 0.5), Math.round(R * 0.4), Math.round(R));
  assert.equal(side, 0, 'dots beside the vertical line');

  // The loudness tab: "Current" settles at about -6.0 LUFS.
  await app.eval(`[...document.querySelectorAll('.tab-btn')].find((b) => b.textContent === 'LUFS').click(), true`);
  let v = '';
  const current = await waitFor(
    async () => {
      v = await app.eval(`document.querySelector('.meter-stats .value')?.textContent ?? ''`);
      const n = Number(v.replace(/\u00a0/g, ''));
      return Number.isFinite(n) && v.trim() !== '' && Math.abs(n + 6) <= 0.2 ? n : null;
    },
    { timeout: 10000, what: '"Current" near -6.0' },
  ).catch((e) => {
    throw new Error(`${e.message}, last read ${JSON.stringify(v)}`);
  }
  );
  assert.ok(Math.abs(current + 6) <= 0.2);
  // On the screen: the reset button of the statistics box stands out of the background.
  const button = await app.eval(`(() => {
    const r = document.querySelector('.meter-stats .reset').getBoundingClientRect();
    return { x: r.left + 4, y: r.top + r.height / 2 };
  })()`);
  const spot = [Math.round(left + button.x), Math.round(top + button.y)];
  const background = rgb(file, Math.round(left + 20), spot[1]); // the panel's own background
  await waitFor(() => !near(rgb(screenshot(x.display, 'levelmeter-e2e-lufs.png'), ...spot), background, 12), {
    timeout: 5000,
    step: 300,
    what: 'the loudness tab on the screen',
  });
});

test('a level meter comes back by itself when its audio server is killed and started again', async (t) => {
  const { pulse, x, app } = await meterWall(t);
  const frames = (from, pred) => app.events.slice(from).find((e) => e.name === 'levelmeter:levels:w1' && pred(e.payload));
  const warning = () => app.eval(`document.querySelector('.levelmeter-widget .mic-warning')?.textContent ?? null`);
  await waitFor(() => frames(0, ({ l }) => l > 0.45), { timeout: 20000, what: 'frames with the tone' });

  let from = app.events.length;
  await pulse.kill();
  const gone = 'The requested device is no longer available. For example, it has been unplugged.';
  await waitFor(() => frames(from, ({ stalled }) => stalled === gone), { timeout: 5000, what: 'the device gone' });
  await waitFor(async () => (await warning()) === `Audio input stopped — ${gone}`, { timeout: 5000, what: 'the warning' });
  screenshot(x.display, 'levelmeter-e2e-gone.png');

  from = app.events.length;
  await pulse.restart();
  pulse.playTone(60, 0.5);
  await waitFor(() => frames(from, ({ l, stalled }) => stalled === null && l > 0.45), { timeout: 15000, what: 'the tone again' });
  await waitFor(async () => (await warning()) === null, { timeout: 5000, what: 'the warning to go' });
  const file = screenshot(x.display, 'levelmeter-e2e-back.png');
  const o = await pageOrigin(x, app);
  const ppm = await app.eval(`(() => {
    const r = document.querySelector('.levelmeter-widget .ppm canvas').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  })()`);
  // The left bar stands at -6 dB again: yellow at -10 dB.
  const h = ppm.height - 32;
  const at = [Math.round(o.x + ppm.x + 14), Math.round(o.y + ppm.y + h - (50 / 70) * h)];
  await waitFor(() => near(rgb(screenshot(x.display, 'levelmeter-e2e-back.png'), ...at), YELLOW), {
    timeout: 5000,
    step: 300,
    what: `a yellow bar at -10 dB in ${file}`,
  });
});

test('a level meter whose audio server stood still as the program started meters once it goes on', async (t) => {
  const { pulse, x, app } = await meterWall(t, { paused: true });
  const warning = () => app.eval(`document.querySelector('.levelmeter-widget .mic-warning')?.textContent ?? null`);
  const timedOut = 'Audio input unavailable — the audio input did not open within 5 s';
  await waitFor(async () => (await warning()) === timedOut, { timeout: 30000, what: 'the start given up on' });
  screenshot(x.display, 'levelmeter-e2e-timed-out.png');
  // The server goes on with a tone: the meter tries again by itself and meters it.
  const from = app.events.length;
  pulse.resume();
  pulse.playTone(60, 0.5);
  await waitFor(() => app.events.slice(from).find((e) => e.name === 'levelmeter:levels:w1' && e.payload.l > 0.45), {
    timeout: 20000,
    what: 'frames with the tone',
  });
  await waitFor(async () => (await warning()) === null, { timeout: 5000, what: 'the warning to go' });
  screenshot(x.display, 'levelmeter-e2e-resumed.png');
});
