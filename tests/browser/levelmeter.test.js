// The level-meter widget in chromium with a bridge double standing in for the core: the start
// after the subscription, frames and stall warnings, a failed start's rest state, the test
// generator, reset, a widget destroyed while its start is still pending, and the pictures: the
// PPM's fall and holds, its rows drawn again, the goniometer's light and fade, the loudness
// bars' masks, and the pace at which they change.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from './harness.js';
import { buildWallPage } from './wall/build.js';
import { openConfig, openEntry, saveEntry, entry, closeDrawer } from './ui.js';
import { fakeClock, pause } from './wall/helpers.js';

let root;
before(async () => {
  root = await buildWallPage();
});

const NBSP = '\u00a0';
const event = 'levelmeter:levels:w1';

/** A frame as the core sends it: a steady tone at `peak`, both channels alike. */
function frame(peak, extra = {}) {
  const sl = Array.from({ length: 64 }, (_, i) => peak * Math.sin(i / 3));
  return { l: peak, r: peak, corr: 0.98, lufs: 20 * Math.log10(peak), lufsIntegrated: -6.1, sl, sr: sl, stalled: null, ...extra };
}

/**
 * A wall with one level-meter widget; `start` answers start_levelmeter. `items` puts it among
 * other widgets; `init`, `viewport` and `clock` go to openApp.
 */
async function openMeter(start, widget = {}, { items = [], init, viewport, clock } = {}) {
  const app = await openApp({
    root,
    init,
    viewport,
    clock,
    commands: {
      load_settings: { dashboardSeeded: true, widgets: { items: [...items, { id: 'w1', kind: 'levelmeter', ...widget }] } },
      list_audio_inputs: [{ name: 'Monitor of TestSink', default: true }],
      start_levelmeter: start,
      stop_levelmeter: null,
      reset_levelmeter: null,
    },
    wait: '.dashboard-dock',
  });
  await app.page.waitForSelector('.levelmeter-widget');
  return app;
}

const text = (app, selector) => app.page.$eval(selector, (el) => el.textContent);
/** Resolves once the page has painted `frames` more frames: what it had been sent before is shown. */
const painted = (app, frames = 1) =>
  app.page.evaluate(
    (n) => new Promise((done) => requestAnimationFrame(function step() { if (--n > 0) requestAnimationFrame(step); else done(); })),
    frames,
  );
const values = (app) => app.page.$$eval('.meter-stats .value', (els) => els.map((e) => e.textContent));

test('a live meter subscribes, starts the default input, shows frames and stall warnings', async () => {
  const app = await openMeter(null);
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    const [start] = app.callsOf('start_levelmeter');
    assert.deepEqual(start.args, { widgetId: 'w1', device: null });
    // The subscription stands before the start is sent.
    assert.equal(await app.page.evaluate(() => typeof window.__velmorantEvent), 'function');
    for (let i = 0; i < 40; i++) {
      await app.send(event, frame(0.5));
      await new Promise((r) => setTimeout(r, 30));
    }
    assert.equal(await app.page.$('.mic-warning'), null);
    await app.screenshot('levelmeter-ppm');

    await app.send(event, frame(0, { l: 0, r: 0, corr: 0, lufs: -120, sl: [], sr: [], stalled: 'no samples for 1 s' }));
    await app.page.waitForSelector('.mic-warning');
    assert.equal(await text(app, '.mic-warning'), 'Audio input stopped — no samples for 1 s');
    await app.send(event, frame(0.5));
    await app.page.waitForSelector('.mic-warning', { state: 'detached' });

    // The loudness tab: "Current" is the energy mean of ten readings; the integrated value as sent.
    await app.page.click('.tab-btn:has-text("LUFS")');
    for (let i = 0; i < 15; i++) {
      await app.send(event, frame(0.5));
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.deepEqual(await values(app), [`${NBSP}-6.0`, `${NBSP}-6.1`]);
    await app.screenshot('levelmeter-lufs');

    // Reset: the integrated value and the timer start again; the core is asked to restart.
    await app.page.click('.meter-stats .reset');
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'reset_levelmeter'));
    assert.deepEqual(app.callsOf('reset_levelmeter')[0].args, { widgetId: 'w1' });
    assert.equal(await text(app, '.meter-stats .time'), '00:00:00');
    assert.equal((await values(app))[1], `${NBSP}${NBSP}—${NBSP}${NBSP}`);

    // Another device starts again with its name; the generator stops live capture and ignores frames.
    await openConfig(app.page);
    await openEntry(app.page, 'w1');
    await entry(app.page, 'w1').getByLabel('Sound card').selectOption('Monitor of TestSink');
    await saveEntry(app.page, 'w1');
    await closeDrawer(app.page);
    await app.waitForCalls((calls) => calls.filter((c) => c.cmd === 'start_levelmeter').length === 2);
    assert.equal(app.callsOf('start_levelmeter')[1].args.device, 'Monitor of TestSink');
    const stops = app.callsOf('stop_levelmeter').length;
    // The test generator has no control in the interface: it is switched on in the stored record.
    await app.page.evaluate(() => window.__wall.updateWidget('w1', { audioSource: 'generator' }));
    await app.waitForCalls((calls) => calls.filter((c) => c.cmd === 'stop_levelmeter').length === stops + 1);
    await app.send(event, frame(0.01, { stalled: 'ignored' }));
    await painted(app);
    assert.equal(await app.page.$('.mic-warning'), null);
    assert.equal(app.callsOf('start_levelmeter').length, 2);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('a failed start shows why and leaves the meters at rest', async () => {
  const app = await openMeter(() => {
    throw '  No default input device found ';
  }, { meterMode: 'lufs' });
  try {
    await app.page.waitForSelector('.mic-warning');
    assert.equal(await text(app, '.mic-warning'), 'Audio input unavailable — No default input device found');
    await painted(app, 10);
    const dash = `${NBSP}${NBSP}—${NBSP}${NBSP}`;
    assert.deepEqual(await values(app), [dash, dash]);
    const masks = await app.page.$$eval('.lufs-meter .mask', (els) => els.map((e) => e.style.height));
    assert.deepEqual(masks, ['100%', '100%']);
    await app.screenshot('levelmeter-unavailable');
  } finally {
    await app.close();
  }
});

test('a failed start is tried again every second until the input opens', async () => {
  const failures = ['the audio input did not open within 5 s', 'No default input device found'];
  const app = await openMeter(() => {
    if (failures.length) throw failures.shift();
    return null;
  });
  try {
    await app.page.waitForSelector('.mic-warning');
    await app.waitForCalls((calls) => calls.filter((c) => c.cmd === 'start_levelmeter' && c.reply).length === 3, 10000);
    const starts = app.callsOf('start_levelmeter');
    for (let i = 1; i < starts.length; i++) {
      assert.deepEqual(starts[i].args, { widgetId: 'w1', device: null });
      assert.ok(starts[i].at - starts[i - 1].answeredAt >= 900, `try ${i} came ${starts[i].at - starts[i - 1].answeredAt} ms after the failure`);
    }
    await app.page.waitForSelector('.mic-warning', { state: 'detached' });
    // The start that opened the input keeps its subscription.
    await app.send(event, frame(0, { stalled: 'no samples for 1 s' }));
    await app.page.waitForFunction(() => document.querySelector('.mic-warning')?.textContent === 'Audio input stopped — no samples for 1 s');
  } finally {
    await app.close();
  }
});

// A start for card A, then before it answers one for card B; A's answer comes first or last.
for (const order of [['A', 'B'], ['B', 'A']]) {
  test(`a start replaced before it answered leaves the later one's meter as it is (${order.join(' then ')} answers)`, async () => {
    const pending = {};
    const app = await openMeter(({ device }) => new Promise((resolve, reject) => (pending[device] = { resolve, reject })), {
      audioDeviceId: 'Card A',
    });
    try {
      await app.waitForCalls(() => pending['Card A']);
      await app.page.evaluate(() => window.__wall.updateWidget('w1', { audioDeviceId: 'Card B' }));
      await app.waitForCalls(() => pending['Card B']);
      for (const card of order) {
        if (card === 'A') pending['Card A'].reject("Input device 'Card A' not found");
        else pending['Card B'].resolve(null);
        await app.settled();
      }
      assert.equal(await app.page.$('.mic-warning'), null);
      await app.send(event, frame(0, { stalled: 'no samples for 1 s' }));
      await app.page.waitForFunction(() => document.querySelector('.mic-warning')?.textContent === 'Audio input stopped — no samples for 1 s');
      assert.deepEqual(app.callsOf('start_levelmeter').map((c) => c.args.device), ['Card A', 'Card B']);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
}

test('a meter resting on silence takes up loudness and the timer again', async () => {
  // On the page's own clock, stopped: only runFor moves it.
  const app = await openMeter(null, {}, { clock: fakeClock() });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    await pause(app.page);
    // The timer counts from a reset on the stopped clock.
    await app.page.click('.tab-btn:has-text("LUFS")');
    await app.page.click('.meter-stats .reset');
    await app.page.click('.tab-btn:has-text("PPM")');
    await app.send(event, frame(0, { l: 0, r: 0, corr: 0, lufs: -120, sl: [], sr: [] }));
    await app.page.clock.runFor(1500);
    // The loudness tab shows the time counted while the PPM tab was shown, at once.
    await app.page.click('.tab-btn:has-text("LUFS")');
    assert.equal(await text(app, '.meter-stats .time'), '00:00:01');
    await app.page.click('.tab-btn:has-text("PPM")');
    // A tone after the silence: "Current" averages its readings again.
    await app.send(event, frame(0.5));
    await app.page.clock.runFor(1500);
    await app.page.click('.tab-btn:has-text("LUFS")');
    assert.equal((await values(app))[0], `${NBSP}-6.0`);
  } finally {
    await app.close();
  }
});

test('a meter that gets no frame shows its initial momentary loudness as "Current" after a second', async () => {
  // On the page's own clock, stopped: only runFor moves it.
  const app = await openMeter(null, {}, { clock: fakeClock() });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    await pause(app.page);
    await app.page.click('.tab-btn:has-text("LUFS")');
    await app.page.clock.runFor(1100);
    assert.equal((await values(app))[0], '-23.0');
  } finally {
    await app.close();
  }
});

test('a meter destroyed while its start is pending stops the worker once the start answers', async () => {
  let answer;
  const app = await openMeter(() => new Promise((resolve) => (answer = resolve)));
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    await openConfig(app.page);
    await entry(app.page, 'w1').locator('.cfg-trash').click();
    await closeDrawer(app.page);
    await app.page.waitForSelector('.levelmeter-widget', { state: 'detached' });
    const before = app.callsOf('stop_levelmeter').length;
    answer(null);
    await app.waitForCalls((calls) => calls.filter((c) => c.cmd === 'stop_levelmeter').length === before + 1);
    const last = app.calls.filter((c) => c.cmd.endsWith('levelmeter')).at(-1);
    assert.equal(last.cmd, 'stop_levelmeter');
    assert.ok(last.at >= app.callsOf('start_levelmeter')[0].answeredAt);
    // No listener is left behind: a frame for the widget reaches nobody and breaks nothing.
    await app.send(event, frame(0.5));
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

// Counts the drawings the page has asked for and not yet had (animation frames, and timeouts
// shorter than the widget's 100-ms step: the canvases' pace), and the drawings of the visible
// canvases (each clears its canvas first).
function countFrames() {
  const pending = new Set();
  const request = window.requestAnimationFrame.bind(window);
  const cancel = window.cancelAnimationFrame.bind(window);
  window.requestAnimationFrame = (fn) => {
    const id = request((t) => {
      pending.delete(id);
      fn(t);
    });
    pending.add(id);
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    pending.delete(id);
    cancel(id);
  };
  const timeout = window.setTimeout.bind(window);
  const clear = window.clearTimeout.bind(window);
  const timers = new Set();
  window.setTimeout = (fn, ms, ...args) => {
    if (!(ms < 100)) return timeout(fn, ms, ...args);
    const id = timeout((...a) => {
      timers.delete(id);
      fn(...a);
    }, ms, ...args);
    timers.add(id);
    return id;
  };
  window.clearTimeout = (id) => {
    timers.delete(id);
    clear(id);
  };
  window.__pendingFrames = () => pending.size + timers.size;
  let draws = 0;
  const clearRect = CanvasRenderingContext2D.prototype.clearRect;
  CanvasRenderingContext2D.prototype.clearRect = function (...a) {
    if (this.canvas.isConnected) draws++;
    return clearRect.apply(this, a);
  };
  window.__draws = () => draws;
}

/** The colours of the PPM canvas at a dB mark of its left bar, and the goniometer's lit dots. */
const canvases = (app, db) =>
  app.page.evaluate((mark) => {
    const ppm = document.querySelector('.ppm canvas');
    const p = ppm.width / ppm.clientWidth;
    const h = ppm.clientHeight - 32;
    const y = Math.round((h - ((mark + 60) / 70) * h) * p);
    const bar = [...ppm.getContext('2d').getImageData(Math.round(10 * p), y, 1, 1).data.slice(0, 3)];
    const gonio = document.querySelector('.goniometer');
    const data = gonio.getContext('2d').getImageData(0, 0, gonio.width, gonio.height).data;
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i + 1] > 120 && data[i] < 100) lit++;
    return { bar, lit };
  }, db);

test('a meter whose picture stands still asks for no animation frames, and keeps showing it', async () => {
  const app = await openMeter(null, {}, { init: countFrames });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    // A steady tone at -6 dB, then the core sends nothing more (nothing changes).
    const tone = frame(0.5, { sl: Array(64).fill(0.5), sr: Array(64).fill(0.5) });
    for (let i = 0; i < 10; i++) await app.send(event, tone);
    await app.page.waitForFunction(() => window.__pendingFrames() === 0, null, { timeout: 5000 });
    const resting = await canvases(app, -12);
    assert.deepEqual(resting.bar, [0xea, 0xb3, 0x08], 'the bar stands yellow at -12 dB');
    assert.ok(resting.lit > 0, 'the goniometer shows its dot');
    await app.screenshot('levelmeter-resting');

    // Silence: the bars fall and the dot fades, then the frames stop again.
    await app.send(event, frame(0, { l: 0, r: 0, corr: 0, lufs: -120, sl: [], sr: [] }));
    assert.ok((await app.page.evaluate(() => window.__pendingFrames())) > 0, 'a change draws');
    await app.page.waitForFunction(() => window.__pendingFrames() === 0, null, { timeout: 10000 });
    const silent = await canvases(app, -12);
    assert.deepEqual(silent.bar, [0x18, 0x18, 0x18]);
    assert.equal(silent.lit, 0);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

/**
 * Waits (5 s at most) until the PPM's correlation strip shows `want` at -0.6 and +0.6: each a
 * colour name, or 'track' for the strip's bare track (as at its left end).
 */
const strip = (app, want) =>
  app.page.waitForFunction(
    (names) => {
      const colours = { green: '34,197,94', red: '239,68,68' };
      const c = document.querySelector('.ppm canvas');
      const p = c.width / c.clientWidth;
      const y = Math.round((c.clientHeight - 32 + 9) * p);
      const at = (x) => [...c.getContext('2d').getImageData(Math.round(x * p), y, 1, 1).data.slice(0, 3)].join();
      const track = at(1);
      return [47 - 0.6 * 46, 47 + 0.6 * 46].every((x, i) => at(x) === (names[i] === 'track' ? track : colours[names[i]]));
    },
    want,
    { timeout: 5000 },
  );

test('a frame that changes only the correlation redraws its strip', async () => {
  const app = await openMeter(null);
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    await app.send(event, frame(0.5));
    await strip(app, ['track', 'green']);
    // The same levels, the channels now out of phase: the bar turns red and goes to the left.
    await app.send(event, frame(0.5, { corr: -0.9 }));
    await strip(app, ['red', 'track']);
    await app.screenshot('levelmeter-correlation');
  } finally {
    await app.close();
  }
});

test('a silent input draws its meters once, however many frames of zeros follow', async () => {
  const app = await openMeter(null, {}, { init: countFrames });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    const zeros = (lufs) => frame(0, { l: 0, r: 0, corr: 0, lufs, sl: Array(64).fill(0), sr: Array(64).fill(0) });
    await app.send(event, zeros(-120));
    await app.page.waitForFunction(() => window.__pendingFrames() === 0, null, { timeout: 10000 });
    const draws = await app.page.evaluate(() => window.__draws());
    // The core sends a frame whenever anything in it changes: here the loudness alone.
    for (let i = 0; i < 5; i++) await app.send(event, zeros(-119 + i));
    await app.page.waitForFunction(() => window.__pendingFrames() === 0, null, { timeout: 10000 });
    await painted(app, 3);
    assert.equal(await app.page.evaluate(() => window.__draws()), draws);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('a bar falls 11.7 dB a second once the level drops, its hold waits 1.5 s', async () => {
  const app = await openMeter(null, {}, { clock: true });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    await app.page.clock.pauseAt(Date.now() + 1000);
    await app.send(event, frame(1));
    await app.page.clock.runFor(100);
    assert.notDeepEqual((await canvases(app, -1)).bar, [0x18, 0x18, 0x18], 'full scale');
    await app.send(event, frame(0, { l: 0, r: 0, corr: 0, lufs: -120, sl: [], sr: [] }));
    const lit = async (db) => !(await canvases(app, db)).bar.every((c) => c === 0x18);
    const red = async (db) => (([r, g]) => r > g + 60)((await canvases(app, db)).bar);
    // [ms since the level dropped, a mark below the bar, one above it, the hold still at 0 dB]
    let elapsed = 0;
    for (const [ms, below, above, held] of [[1000, -13, -11, true], [2000, -25, -22.5, false], [4000, -48.5, -45.5, false]]) {
      await app.page.clock.runFor(ms - elapsed);
      elapsed = ms;
      assert.deepEqual([await lit(below), await lit(above), await red(0)], [true, false, held], `after ${ms} ms`);
    }
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

/** The pictures of the PPM and goniometer canvases, each as its PNG text. */
const pictures = (app) =>
  app.page.evaluate(() => [...document.querySelectorAll('.ppm canvas, .goniometer')].map((c) => c.toDataURL()));

test('a running input changes the canvases only when a frame comes, and without frames at the same pace', async () => {
  const app = await openMeter(null, {}, { clock: fakeClock() });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    await pause(app.page);
    // A level that drops by 2 dB a frame, 40 ms apart: the bars fall and the points move.
    for (let i = 0; i < 12; i++) {
      const peak = 0.9 * 0.8 ** i;
      const sl = Array.from({ length: 64 }, (_, k) => peak * Math.sin(k / 3 + i));
      await app.send(event, frame(peak, { sl, sr: sl.map((x) => -x / 2) }));
      const sent = await pictures(app);
      await app.page.clock.runFor(39);
      assert.deepEqual(await pictures(app), sent, `nothing changes between frames ${i} and ${i + 1}`);
      await app.page.clock.runFor(1);
    }
    // The frames stop: 50 ms after the last one the bars and the fade go on, every 40 ms.
    let shown = await pictures(app);
    for (const [ms, changes] of [[9, false], [1, true], [39, false], [1, true], [39, false], [1, true]]) {
      await app.page.clock.runFor(ms);
      const now = await pictures(app);
      assert.deepEqual(
        now.map((p, i) => p !== shown[i]),
        [changes, changes],
        `${changes ? 'a change' : 'no change'} ${ms} ms on`,
      );
      shown = now;
    }
  } finally {
    await app.close();
  }
});

test('a PPM drawn again row by row shows what one drawn whole shows', async () => {
  const app = await openMeter(null, {}, { clock: fakeClock() });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    await pause(app.page);
    // On the stopped clock, the pixels of the PPM drawn as it goes (a resize draws it at once),
    // then drawn whole by a new look (the light mode, then the dark one again): the count of
    // pixels apart by more than rounding.
    const apart = () =>
      app.page.evaluate(async () => {
        const c = document.querySelector('.ppm canvas');
        const pixels = () => c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        window.dispatchEvent(new Event('resize'));
        const drawn = pixels();
        for (const mode of ['light', 'dark']) {
          window.__drawers.setMode(mode);
          await new Promise((r) => queueMicrotask(r));
        }
        const whole = pixels();
        let count = 0;
        for (let i = 0; i < drawn.length; i += 4)
          for (let k = 0; k < 4; k++)
            if (Math.abs(drawn[i + k] - whole[i + k]) > 2) {
              count++;
              break;
            }
        return count;
      });
    const silence = frame(0, { l: 0, r: 0, corr: 0, lufs: -120, sl: [], sr: [] });
    // Full scale; quieter, out of phase (the bars fall, the holds wait); the holds falling; a
    // quieter left than right across the zones; silence until the bars have left the scale.
    const steps = [
      [frame(1), 100],
      [frame(0.3, { corr: -0.5 }), 700],
      [null, 1200],
      [frame(0.05, { l: 0.02, r: 0.6, corr: 0.2 }), 300],
      [frame(0.5, { l: 0.12, corr: 0.9 }), 1700],
      [silence, 2500],
      [null, 5000],
    ];
    for (const [sent, ms] of steps) {
      if (sent) await app.send(event, sent);
      await app.page.clock.runFor(ms);
      assert.equal(await apart(), 0, `${JSON.stringify(sent && [sent.l, sent.r, sent.corr])} after ${ms} ms`);
    }
  } finally {
    await app.close();
  }
});

/**
 * The goniometer's pixels, and how far the light of its points differs from `want`'s: the light
 * read back from the picture against the graticule alone (`bare`: (picture − bare) / (1 − bare)
 * per channel, whatever of the graticule lies under or over it), in steps of 255; inside the
 * circle, and outside it the pixels that are not the bare graticule.
 */
const goniometerLight = (app, bare, want) =>
  app.page.evaluate(
    ([bare, want]) => {
      const c = document.querySelector('.goniometer');
      const n = c.width;
      const p = n / c.clientWidth;
      const rho = n / 2 - 4 * p;
      const shown = c.getContext('2d').getImageData(0, 0, n, n).data;
      const out = { lit: 0, apart: 0, outside: 0 };
      for (let i = 0; i < shown.length; i += 4) {
        const d = Math.hypot(((i / 4) % n) + 0.5 - n / 2, Math.floor(i / 4 / n) + 0.5 - n / 2);
        if (d > rho + 1.5 * p) {
          if ([0, 1, 2, 3].some((k) => shown[i + k] !== bare[i + k])) out.outside++;
          continue;
        }
        if (d > rho - 1.5 * p) continue; // the circle's own edge
        const light = [0, 1, 2].map((k) => (255 * (shown[i + k] - bare[i + k])) / (255 - bare[i + k]));
        if (light[1] > 8) out.lit++;
        if (want && light.some((v, k) => Math.abs(v - want[i + k]) > 2)) out.apart++;
      }
      return out;
    },
    [bare, want],
  );

test('the goniometer shows the light that its frames draw step by step, inside its circle', async () => {
  const app = await openMeter(null, {}, { clock: fakeClock() });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    await pause(app.page);
    await app.page.clock.runFor(2000);
    const pixels = () =>
      app.page.evaluate(() => {
        const c = document.querySelector('.goniometer');
        return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
      });
    const bare = await pixels();
    // Points on the diagonals and the axes, on the circle and beyond full scale, held long enough
    // for the fade to settle.
    const pairs = [[1, 1], [1, -1], [-1, -1], [1, 0], [0, -1], [1.3, 1.3], [1.2, -1.2], [0.5, 0.5], [0.2, -0.6], [0, 0]];
    await app.send(event, frame(0.5, { sl: pairs.map(([l]) => l), sr: pairs.map(([, r]) => r) }));
    await app.page.clock.runFor(3000);
    // Step by step: each display frame a black cover at 0.12 over the black layer, then the dots.
    const want = await app.page.evaluate((points) => {
      const c = document.querySelector('.goniometer');
      const n = c.width;
      const p = n / c.clientWidth;
      const layer = Object.assign(document.createElement('canvas'), { width: n, height: n });
      const g = layer.getContext('2d');
      g.fillStyle = '#000';
      g.fillRect(0, 0, n, n);
      const rho = n / 2 - 4 * p;
      for (let k = 0; k < 60; k++) {
        g.globalAlpha = 0.12;
        g.fillStyle = '#000';
        g.fillRect(0, 0, n, n);
        g.globalAlpha = 1;
        g.fillStyle = '#00e676';
        for (const [l, r] of points) {
          g.beginPath();
          g.arc(n / 2 + ((r - l) * rho) / 2, n / 2 - ((l + r) * rho) / 2, 1.2 * p, 0, 2 * Math.PI);
          g.fill();
        }
      }
      return Array.from(g.getImageData(0, 0, n, n).data);
    }, pairs);
    const seen = await goniometerLight(app, bare, want);
    assert.ok(seen.lit > 40, `the points show (${seen.lit} pixels)`);
    assert.deepEqual([seen.apart, seen.outside], [0, 0]);
    await app.screenshot('levelmeter-goniometer-edges');
  } finally {
    await app.close();
  }
});

test('a point no longer drawn fades below 5 % in 24 display frames', async () => {
  const app = await openMeter(null, {}, { clock: fakeClock() });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    await pause(app.page);
    await app.page.clock.runFor(2000);
    const bare = await app.page.evaluate(() => {
      const c = document.querySelector('.goniometer');
      return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
    });
    const brightest = () =>
      app.page.evaluate((bare) => {
        const c = document.querySelector('.goniometer');
        const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let most = 0;
        for (let i = 1; i < data.length; i += 4)
          if (bare[i + 2] === 255) most = Math.max(most, (255 * (data[i] - bare[i])) / (255 - bare[i]));
        return most;
      }, bare);
    await app.send(event, frame(0.5, { sl: [0.3], sr: [0.3] }));
    const lit = await brightest();
    assert.ok(lit > 200, `the dot is lit (${lit})`);
    // Then frames without points: 0.88 of the light stays each display frame.
    await app.send(event, frame(0.5, { sl: [], sr: [] }));
    const after = [];
    for (const ms of [200, 200]) {
      await app.page.clock.runFor(ms);
      after.push((await brightest()) / lit);
    }
    assert.ok(after[0] > 0.88 ** 12 * 0.8 && after[0] < 0.88 ** 12 * 1.25, `after 12 frames ${after[0]}`);
    assert.ok(after[1] < 0.05, `after 24 frames ${after[1]}`);
  } finally {
    await app.close();
  }
});

test('a loudness bar moves to a new peak over 90 ms, at the pace of the frames', async () => {
  const app = await openMeter(null, { meterMode: 'lufs' }, { clock: fakeClock() });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    await pause(app.page);
    const masks = () => app.page.$$eval('.lufs-meter .mask', (els) => els.map((e) => Number(parseFloat(e.style.height).toFixed(2))));
    assert.deepEqual(await masks(), [100, 100]);
    // Full scale left, -25 dB right (half the track).
    await app.send(event, frame(1, { r: 10 ** (-25 / 20) }));
    const heights = [await masks()];
    for (const ms of [49, 1, 39, 1]) {
      await app.page.clock.runFor(ms);
      heights.push(await masks());
    }
    assert.deepEqual(heights, [
      [100, 100],
      [100, 100],
      [44.44, 72.22],
      [44.44, 72.22],
      [0, 50],
    ]);
  } finally {
    await app.close();
  }
});

test('a meter whose start failed asks for no animation frames', async () => {
  const app = await openMeter(
    () => {
      throw 'No default input device found';
    },
    {},
    { init: countFrames },
  );
  try {
    await app.page.waitForSelector('.mic-warning');
    await app.page.waitForFunction(() => window.__pendingFrames() === 0, null, { timeout: 5000 });
    assert.deepEqual((await canvases(app, -12)).bar, [0x18, 0x18, 0x18]);
  } finally {
    await app.close();
  }
});

// Where the statistics' parts lie against the widget's own box: each shown part whole inside it.
const statsOutside = (app) =>
  app.page.evaluate(() => {
    const widget = document.querySelector('.levelmeter-widget').getBoundingClientRect();
    const out = [];
    for (const el of document.querySelectorAll('.meter-stats :is(.label, .value, .unit, .time, .reset)')) {
      const r = el.getBoundingClientRect();
      if (getComputedStyle(el).display === 'none') continue;
      if (r.width === 0 || r.left < widget.left || r.right > widget.right || r.top < widget.top || r.bottom > widget.bottom)
        out.push(`${el.className} "${el.textContent}" at ${[r.left, r.top, r.right, r.bottom].map(Math.round)}`);
    }
    return out;
  });

/** The strongest mark of the PPM bars' scale column, and the mean grey of its strong marks. */
const scaleColumn = (app) =>
  app.page.evaluate(() => {
    const c = document.querySelector('.ppm canvas');
    const p = c.width / c.clientWidth;
    const data = c.getContext('2d').getImageData(Math.round(30 * p), 0, Math.round(34 * p), Math.round((c.clientHeight - 32) * p)).data;
    let ink = 0;
    for (let i = 3; i < data.length; i += 4) ink = Math.max(ink, data[i]);
    const rgb = [];
    for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 150) rgb.push(data[i]);
    return { alpha: ink, grey: rgb.length ? Math.round(rgb.reduce((a, b) => a + b, 0) / rgb.length) : null };
  });

test('the figures stay inside a small panel and the scale shows in both modes', async () => {
  // A 4 × 4 wall: the meter among fifteen clocks.
  const items = Array.from({ length: 15 }, (_, i) => ({ id: `c${i}`, kind: 'clock' }));
  const app = await openMeter(null, {}, { items, viewport: { width: 1920, height: 1080 } });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'start_levelmeter'));
    for (let i = 0; i < 12; i++) {
      await app.send(event, frame(0.5));
      await new Promise((r) => setTimeout(r, 100));
    }
    // The grid's smallest panel: the docking library's 100 × 100 group less its 32-pixel tab strip.
    const sizes = [
      ['4x4', null],
      ['smallest', { width: 100, height: 68 }],
    ];
    for (const mode of ['dark', 'light']) {
      await app.page.evaluate((m) => window.__drawers.setMode(m), mode);
      for (const [name, box] of sizes) {
        await app.page.evaluate((b) => {
          const body = document.querySelector('.levelmeter-widget').parentElement;
          body.style.width = b ? `${b.width}px` : '';
          body.style.height = b ? `${b.height}px` : '';
          body.style.flex = b ? 'none' : '';
        }, box);
        // The smallest panel has no room for the tab bar: the stored mode picks the tab.
        await app.page.evaluate(() => window.__wall.updateWidget('w1', { meterMode: 'ppm' }));
        await new Promise((r) => setTimeout(r, 200));
        const scale = await scaleColumn(app);
        // Labels and lines of the scale column: light on the dark panel, dark on the light one.
        assert.ok(scale.alpha > 150, `${mode} ${name}: the scale column has marks`);
        if (mode === 'light') assert.ok(scale.grey < 100, `${mode} ${name}: dark marks, grey ${scale.grey}`);
        else assert.ok(scale.grey > 150, `${mode} ${name}: light marks, grey ${scale.grey}`);
        await app.screenshot(`levelmeter-${name}-${mode}-ppm`);
        await app.page.evaluate(() => window.__wall.updateWidget('w1', { meterMode: 'lufs' }));
        await app.page.waitForSelector('.meter-stats');
        await new Promise((r) => setTimeout(r, 200));
        assert.deepEqual(await statsOutside(app), [], `${mode} ${name}`);
        // "Current" is the mean of ten 100-ms readings: the first ten may still hold the ones taken
        // before the first frame came.
        const shown = () => app.page.$$eval('.meter-stats .value', (els) => els.map((e) => e.textContent.trim()));
        await app.page
          .waitForFunction(() => [...document.querySelectorAll('.meter-stats .value')].map((e) => e.textContent.trim()).join() === '-6.0,-6.1', null, { timeout: 3000 })
          .catch(() => {});
        assert.deepEqual(await shown(), ['-6.0', '-6.1']);
        await app.screenshot(`levelmeter-${name}-${mode}-lufs`);
      }
    }
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
