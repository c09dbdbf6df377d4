import { describe, expect, it } from 'vitest';
import {
  NBSP,
  corrColour,
  currentStep,
  failureText,
  generatorFrame,
  goniometerPoint,
  goniometerSize,
  holdColour,
  lufsPercent,
  maskMove,
  ppmBallistics,
  ppmDb,
  ppmLabels,
  ppmMoving,
  ppmPicture,
  ppmRows,
  ppmSegments,
  ppmShown,
  ppmStart,
  ppmStep,
  ppmY,
  timeText,
  valueText,
} from './meterMath.js';

/** Runs PPM ballistics at 60 frames a second for `seconds` with a fixed input level. */
function run(state, db, seconds, start = 0) {
  let now = start;
  for (let i = 0; i < Math.round(seconds * 60); i++) {
    now += 1000 / 60;
    state = ppmStep(state, db, 1 / 60, now);
  }
  return { state, now };
}

describe('current loudness', () => {
  it.each([
    ['ten readings of -20', Array(10).fill(-20), -20],
    ['alternating -10 and -30', Array.from({ length: 10 }, (_, i) => (i % 2 ? -30 : -10)), -12.97],
    ['nine readings keep the value', Array(9).fill(-20), 7],
    ['silence clears it', [-20, -20, -120], NaN],
    ['-70 clears it', [-20, -70], NaN],
    ['minus infinity clears it', [-20, -Infinity], NaN],
    ['a reading that is not a number changes nothing', [NaN, NaN], 7],
  ])('%s', (_, values, want) => {
    const readings = [];
    let current = 7;
    for (const v of values) current = currentStep(readings, current, v);
    if (Number.isNaN(want)) expect(current).toBeNaN();
    else expect(current).toBeCloseTo(want, 2);
  });
});

describe('statistics texts', () => {
  it.each([
    [NaN, `${NBSP}${NBSP}—${NBSP}${NBSP}`],
    [null, `${NBSP}${NBSP}—${NBSP}${NBSP}`],
    [-Infinity, `${NBSP}${NBSP}—${NBSP}${NBSP}`],
    [-50, `${NBSP}−∞${NBSP}${NBSP}`],
    [-72.4, `${NBSP}−∞${NBSP}${NBSP}`],
    [-5.2, `${NBSP}-5.2`],
    [3.1, `${NBSP}+3.1`],
    [-23.4, '-23.4'],
    [0, `${NBSP}${NBSP}0.0`],
    [-12.97, '-13.0'],
  ])('value %s', (v, text) => {
    expect(valueText(v ?? NaN)).toBe(text);
  });

  it.each([
    [0, '00:00:00'],
    [-500, '00:00:00'],
    [65_999, '00:01:05'],
    [100 * 3600_000, '100:00:00'],
    [25 * 3600_000 + 61_000, '25:01:01'],
  ])('time %s ms', (ms, text) => {
    expect(timeText(ms)).toBe(text);
  });
});

describe('PPM', () => {
  it('maps +10 dB to the top and -60 dB to the bottom', () => {
    expect(ppmY(10, 200)).toBe(0);
    expect(ppmY(20, 200)).toBe(0);
    expect(ppmY(-60, 200)).toBe(200);
    expect(ppmY(-125, 200)).toBe(200);
    expect(ppmY(0, 140)).toBe(20);
    expect(ppmDb(0)).toBe(-125);
    expect(ppmDb(1)).toBe(0);
  });

  it('colours a full-scale bar red from -3 dB and a -6 dB bar without red', () => {
    expect(ppmSegments(0)).toEqual([
      { colour: '#22c55e', from: -60, to: -18 },
      { colour: '#eab308', from: -18, to: -3 },
      { colour: '#ef4444', from: -3, to: 0 },
    ]);
    expect(ppmSegments(-6).map((s) => s.colour)).toEqual(['#22c55e', '#eab308']);
    expect(ppmSegments(-30)).toEqual([{ colour: '#22c55e', from: -60, to: -30 }]);
    expect(ppmSegments(-125)).toEqual([]);
  });

  it.each([
    [-2, '#ef4444'],
    [-3, '#eab308'],
    [-17, '#eab308'],
    [-18, '#22c55e'],
  ])('holds at %s dB in %s', (db, colour) => expect(holdColour(db)).toBe(colour));

  it.each([
    [0.41, '#22c55e'],
    [0.4, '#eab308'],
    [-0.19, '#eab308'],
    [-0.2, '#ef4444'],
  ])('correlation %s in %s', (c, colour) => expect(corrColour(c)).toBe(colour));

  it('takes a full-scale peak up at once and lets the bar fall 0 to -60 dB in about 5.1 s', () => {
    let state = ppmStep(ppmStart(), ppmDb(1), 0, 0);
    expect(state.bar).toBe(0);
    const fall = run(state, -125, 5.0).state;
    expect(fall.bar).toBeGreaterThan(-60);
    expect(run(fall, -125, 0.2, 5000).state.bar).toBeLessThan(-60);
  });

  it('keeps a hold at -5 dB for 1.5 s, then drops it 12 dB a second, never below the bar', () => {
    let state = ppmStep(ppmStart(), -5, 0, 0);
    let { state: held, now } = run(state, -40, 1.45);
    expect(held.hold).toBe(-5);
    ({ state: held, now } = run(held, -40, 1.05, now));
    expect(held.hold).toBeCloseTo(-5 - 12 * 1.0, 0);
    ({ state: held } = run(held, -10, 3, now));
    expect(held.hold).toBeGreaterThanOrEqual(held.bar);
  });
});

describe('PPM frames only while the picture moves', () => {
  // Levels held for a while each, as a meter sees them: [dB, seconds].
  const scenes = [
    ['a tone, then silence', [[-6, 2], [-125, 8], [-6, 1]]],
    ['a peak, a quieter level, the hold falling', [[-2, 0.5], [-20, 4], [-30, 3]]],
    ['below the scale and back', [[-70, 2], [-65, 1], [-59, 2], [-80, 7], [-40, 1]]],
    ['steps up and down', [[-50, 1], [-10, 0.2], [-12, 0.1], [-45, 3], [-0.5, 2], [-100, 9]]],
  ];

  // Frame steps measured from the clock differ from a 60th of a second in the last bits.
  const shown = (channels) => channels.map((ch) => ppmShown(ch).map((v) => (v === null ? v : Number(v.toFixed(9)))));

  it.each(scenes)('%s: a meter that rests while nothing moves shows what one drawing every frame shows', (_, levels) => {
    const frame = 1000 / 60;
    let always = [ppmStart(), ppmStart()];
    const resting = ppmBallistics();
    let now = 0;
    let frames = 0;
    for (const [db, seconds] of levels) {
      let running = true; // a new level wakes the meter
      for (let i = 0; i < Math.round(seconds * 60); i++) {
        now += frame;
        const dt = now === frame ? 0 : 1 / 60;
        always = always.map((ch) => ppmStep(ch, db, dt, now));
        if (running) {
          frames++;
          running = resting.advance([db, db], now);
          if (!running) resting.pause();
        }
        expect(shown(resting.channels)).toEqual(shown(always));
      }
    }
    expect(frames).toBeLessThan(now / frame); // it did rest
  });

  it.each([
    ['at rest at the level', { bar: -6, hold: -6, holdAt: 0 }, -6, false],
    ['falling towards the level', { bar: -5, hold: -5, holdAt: 0 }, -6, true],
    ['falling below the scale', { bar: -61, hold: -125, holdAt: 0 }, -125, false],
    ['a hold above the bar', { bar: -20, hold: -6, holdAt: 0 }, -20, true],
    ['a hold below the scale', { bar: -90, hold: -70, holdAt: 0 }, -125, false],
  ])('%s: moving %s', (_, state, db, moving) => {
    expect(ppmMoving(state, db)).toBe(moving);
  });
});

describe('PPM rows drawn again', () => {
  // What a row of device pixels of a bar shows: how much of it the bar covers, how much the
  // hold line covers, and the hold's colour where it shows.
  function row(picture, k, p) {
    const [bar, hold, colour] = picture;
    const overlap = (top, bottom) => Math.max(0, Math.min(k + 1, bottom) - Math.max(k, top));
    const held = hold === null ? 0 : overlap(hold - p, hold + p);
    return [overlap(bar, Infinity), held, held > 0 ? colour : null];
  }

  // Levels a meter goes through, bar and hold each: rising, falling within a zone and across
  // zones, a hold above the bar, at the bar, moving alone and leaving the scale.
  const states = [
    [-125, -125], [0, 0], [-0.4, 0], [-2.9, 0], [-3.1, -3.1], [-12, -3.1], [-12, -3.3], [-17.9, -12],
    [-18.1, -18.1], [-40, -18.1], [-40, -40], [-59.9, -40], [-61, -59], [-61, -61], [9, 9], [12, 12],
  ].map(([bar, hold]) => ({ bar, hold, holdAt: 0 }));

  it.each([[1, 200], [1.5, 143], [2, 388]])('at ratio %s, a %s-pixel bar changes only in the rows given', (p, h) => {
    const rows = Math.ceil(h * p);
    for (const a of states)
      for (const b of states) {
        const before = ppmPicture(a, h, p);
        const after = ppmPicture(b, h, p);
        const spans = ppmRows(before, after, h, p);
        const inSpans = (k) => spans.some(([top, bottom]) => k >= top && k < bottom);
        for (let k = 0; k < rows; k++) if (!inSpans(k)) expect(row(after, k, p)).toEqual(row(before, k, p));
        // In order, apart and within the bar.
        spans.forEach(([top, bottom], i) => {
          expect(top).toBeLessThan(bottom);
          if (i > 0) expect(top).toBeGreaterThan(spans[i - 1][1]);
        });
        expect(spans.every(([top, bottom]) => top >= 0 && bottom <= rows)).toBe(true);
      }
  });

  it('draws a bar whole the first time and nothing while its picture stays', () => {
    const picture = ppmPicture({ bar: -6, hold: -3, holdAt: 0 }, 300, 1);
    expect(ppmRows(null, picture, 300, 1)).toEqual([[0, 300]]);
    expect(ppmRows(picture, ppmPicture({ bar: -6.0000001, hold: -3, holdAt: 0 }, 300, 1), 300, 1)).toEqual([]);
  });

  it('draws a hold that only changes its colour', () => {
    const before = ppmPicture({ bar: -30, hold: -2.9999999, holdAt: 0 }, 300, 1);
    const after = ppmPicture({ bar: -30, hold: -3, holdAt: 0 }, 300, 1);
    expect(after[1]).toBe(before[1]);
    expect(ppmRows(before, after, 300, 1)).toEqual([[Math.floor(after[1] - 1), Math.ceil(after[1] + 1)]]);
  });
});

describe('loudness bar masks', () => {
  it('move linearly over 90 ms to a new height, from where they stand', () => {
    const rest = maskMove(100);
    expect([rest.at(0), rest.moving(0)]).toEqual([100, false]);
    const down = rest.to(40, 1000);
    expect([1000, 1045, 1090, 2000].map((t) => down.at(t))).toEqual([100, 70, 40, 40]);
    expect([down.moving(1089), down.moving(1090)]).toEqual([true, false]);
    // A new peak half-way: from 70 to 100 in the next 90 ms.
    const up = down.to(100, 1045);
    expect([1045, 1090, 1135].map((t) => up.at(t))).toEqual([70, 85, 100]);
    expect(up.to(100, 1200).moving(1200)).toBe(false);
  });
});

describe('PPM labels', () => {
  it.each([
    ['a tall bar has room for all', 400, [10, 0, -10, -20, -30, -40, -60]],
    ['the shortest canvas drops +10 for 0 dB', 88, [0, -10, -20, -30, -40, -60]],
    ['a very short bar keeps 0 dB, the bottom and every second mark', 40, [0, -20, -40, -60]],
  ])('%s', (_, h, want) => {
    expect([...ppmLabels(h)].sort((a, b) => b - a)).toEqual(want);
  });
});

describe('loudness bars and goniometer', () => {
  it.each([
    [0, 0],
    [1, 100],
    [2, 100],
    [10 ** (-25 / 20), 50],
    [10 ** (-50 / 20), 0],
  ])('peak %s fills %s %%', (x, pct) => expect(lufsPercent(x)).toBeCloseTo(pct, 6));

  it.each([
    [150, 320, 63],
    [150, 2000, 130],
    [1000, 2000, 180],
    [40, 100, 60],
  ])('a %s x %s widget has a goniometer of %s', (w, h, s) => expect(goniometerSize(w, h)).toBe(s));

  it('draws equal channels vertically and opposite ones horizontally', () => {
    const c = 70;
    for (const v of [-1, -0.3, 0.5, 1]) {
      expect(goniometerPoint(v, v, 140, 1).x).toBe(c);
      expect(goniometerPoint(v, -v, 140, 1).y).toBe(c);
    }
    expect(goniometerPoint(1, 0, 140, 1).x).toBeLessThan(c); // left alone: upper left
    expect(goniometerPoint(1, 0, 140, 1).y).toBeLessThan(c);
    expect(goniometerPoint(0, 1, 140, 1).x).toBeGreaterThan(c); // right alone: upper right
  });
});

describe('test generator and failures', () => {
  it('makes 64 points per channel, peaks below 0.98 and the loudness of their power', () => {
    const phase = { w: 0, T: 0 };
    for (let i = 0; i < 300; i++) {
      const f = generatorFrame(phase, () => 0.5);
      expect(f.sl).toHaveLength(64);
      expect(f.sr).toHaveLength(64);
      expect(f.l).toBeGreaterThanOrEqual(0);
      expect(f.l).toBeLessThanOrEqual(0.98);
      const c = (f.l ** 2 + f.r ** 2) / 2;
      expect(f.lufs).toBeCloseTo(-0.691 + 10 * Math.log10(2 * c), 9);
    }
    expect(phase.w).toBeCloseTo(15, 9);
    expect(phase.T).toBeCloseTo(7.5, 9);
  });

  it.each([
    ['  No default input device found \n', 'No default input device found'],
    [new Error(' boom '), 'boom'],
    [null, ''],
    [{ toString: () => 'odd' }, 'odd'],
  ])('failure %s reads %s', (e, text) => expect(failureText(e)).toBe(text));
});
