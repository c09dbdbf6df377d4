// The level meter's arithmetic, apart from any drawing: levels in dB, the PPM ballistics and
// zones, the loudness bars, the statistics texts, the one-second "Current" loudness, the
// goniometer's size and point positions, and the test generator's frames.
import { failureText as failureTextOf } from '../ipc/failure.js';

export const NBSP = '\u00a0';

/** A peak as dB for the PPM: -125 at or below 0. */
export const ppmDb = (x) => (x > 0 ? 20 * Math.log10(x) : -125);

/** Height in pixels above the bottom for the PPM scale of +10 dB (top) to -60 dB (bottom). */
export function ppmY(db, h) {
  const clamped = Math.min(10, Math.max(-60, db));
  return h - ((clamped + 60) / 70) * h;
}

/** One animation frame of PPM ballistics for a channel; state {bar, hold, holdAt}. */
export function ppmStep(state, db, dt, now) {
  const bar = db > state.bar ? db : Math.max(db, state.bar - 11.7 * dt);
  let { hold, holdAt } = state;
  if (db >= hold) {
    hold = db;
    holdAt = now;
  } else if (now - holdAt > 1500) {
    hold = Math.max(bar, hold - 12 * dt);
  }
  return { bar, hold, holdAt };
}

export const ppmStart = () => ({ bar: -125, hold: -125, holdAt: 0 });

/**
 * Whether more frames of ballistics at a steady `db` can change what a channel shows: a bar
 * still falling within the scale, or a hold above the bar that waits or falls within it. Below
 * -60 dB nothing is drawn, and every later level finds the bar and hold alike there.
 */
export const ppmMoving = (state, db) => state.bar > Math.max(db, -60) || (state.hold > state.bar && state.hold > -60);

/**
 * The ballistics of a meter that runs animation frames only while its picture moves.
 * `advance(dbs, now)` is one frame at the levels of both channels; it answers whether the
 * next frame can still change what is shown. `pause()` marks the loop as stopped: the first
 * frame after it moves by one frame's step (the last one measured, a 60th of a second before
 * any), after the levels it rested at have renewed their holds up to the frame before, as
 * frames at a steady level would have done. (The very first frame starts from -125 dB, where
 * the step cannot matter.)
 */
export function ppmBallistics() {
  let channels = [ppmStart(), ppmStart()];
  let last = null;
  let step = 1 / 60;
  let rested = null;
  return {
    get channels() {
      return channels;
    },
    advance(dbs, now) {
      if (last === null && rested) channels = channels.map((ch, i) => ppmStep(ch, rested[i], 0, now - step * 1000));
      if (last !== null) step = Math.min(0.1, (now - last) / 1000);
      const dt = step;
      last = now;
      rested = dbs;
      channels = channels.map((ch, i) => ppmStep(ch, dbs[i], dt, now));
      return channels.some((ch, i) => ppmMoving(ch, dbs[i]));
    },
    pause() {
      last = null;
    },
  };
}

/** What a channel's bar and hold draw: the bar within the scale, the hold only above -60 dB. */
export const ppmShown = (state) => [Math.min(10, Math.max(-60, state.bar)), state.hold > -60 ? Math.min(10, state.hold) : null];

/**
 * What a channel shows on a bar h CSS pixels high at device ratio p: the bar's top and the hold
 * line's centre in device pixels, to a 256th of a pixel (below what the drawn edges can show),
 * and the hold's colour; null for a hold that is not drawn.
 */
export function ppmPicture(state, h, p) {
  const [bar, hold] = ppmShown(state);
  const y = (db) => Math.round(ppmY(db, h) * p * 256) / 256;
  return [y(bar), hold === null ? null : y(hold), hold === null ? null : holdColour(hold)];
}

/**
 * The rows of device pixels, [top, bottom) spans in order, that change when a channel's picture
 * goes from `before` to `after` (ppmPicture's, `before` null when nothing is drawn yet) on a bar
 * h CSS pixels high at device ratio p: those between the old and the new top of the bar, and
 * those of each hold line (2 CSS pixels high) that moved or changed its colour.
 */
export function ppmRows(before, after, h, p) {
  const rows = Math.ceil(h * p);
  if (before === null) return [[0, rows]];
  const spans = [];
  if (before[0] !== after[0]) spans.push([Math.min(before[0], after[0]), Math.max(before[0], after[0])]);
  if (before[1] !== after[1] || before[2] !== after[2])
    for (const y of [before[1], after[1]]) if (y !== null) spans.push([y - p, y + p]);
  const out = [];
  for (const [from, to] of spans.sort((a, b) => a[0] - b[0])) {
    const top = Math.max(0, Math.floor(from));
    const bottom = Math.min(rows, Math.ceil(to));
    if (bottom <= top) continue;
    const last = out.at(-1);
    if (last && top <= last[1]) last[1] = Math.max(last[1], bottom);
    else out.push([top, bottom]);
  }
  return out;
}

export const ZONE = { green: '#22c55e', yellow: '#eab308', red: '#ef4444' };

/** The colour of a peak hold at a level. */
export const holdColour = (db) => (db > -3 ? ZONE.red : db > -18 ? ZONE.yellow : ZONE.green);

/** The colour of the correlation bar. */
export const corrColour = (corr) => (corr > 0.4 ? ZONE.green : corr > -0.2 ? ZONE.yellow : ZONE.red);

/** The coloured segments of a bar at `bar` dB, bottom first: [{colour, from, to}] in dB. */
export function ppmSegments(bar) {
  const out = [{ colour: ZONE.green, from: -60, to: Math.min(-18, bar) }];
  if (bar > -18) out.push({ colour: ZONE.yellow, from: -18, to: Math.min(-3, bar) });
  if (bar > -3) out.push({ colour: ZONE.red, from: -3, to: bar });
  return out.filter((s) => s.to > s.from);
}

/** The labelled marks of the PPM scale, with their texts. */
export const ppmMarks = [
  [10, '+10'],
  [0, '0'],
  [-10, '-10'],
  [-20, '-20'],
  [-30, '-30'],
  [-40, '-40'],
  [-60, '-60'],
];

/**
 * The marks whose labels a PPM bar of height h has room for: the label of +10 sits below its
 * line, the others above theirs, 8 pixels high; where two would touch, 0 dB and the bottom of
 * the scale go first, then every second mark, then the rest.
 */
export function ppmLabels(h) {
  const span = (db) => {
    const y = Math.round(ppmY(db, h));
    return db === 10 ? [y + 2, y + 10] : [y - 9, y - 1];
  };
  const taken = [];
  for (const db of [0, -60, -20, -40, 10, -10, -30]) {
    const [top, bottom] = span(db);
    if (taken.every(([t, b]) => bottom < t - 1 || top > b + 1)) taken.push([top, bottom, db]);
  }
  return new Set(taken.map(([, , db]) => db));
}

/** The loudness bar's fill in percent of the track for a peak. */
export function lufsPercent(x) {
  const db = x > 0 ? 20 * Math.log10(x) : -120;
  if (!Number.isFinite(db) || db <= -50) return 0;
  if (db >= 0) return 100;
  return ((db + 50) / 50) * 100;
}

/** How long a loudness bar's mask takes to reach a new height. */
export const MASK_MS = 90;

/**
 * A loudness bar's mask moving linearly over MASK_MS from one height to another, resting at
 * `height` at first. `at(now)` is its height then, `moving(now)` whether it has yet to arrive,
 * and `to(height, now)` the move to a new height from where it stands at `now`.
 */
export function maskMove(height, from = height, start = -Infinity) {
  const moving = (now) => from !== height && now - start < MASK_MS;
  const at = (now) => (moving(now) ? from + ((height - from) * Math.max(0, now - start)) / MASK_MS : height);
  return {
    at,
    moving,
    to: (next, now) => maskMove(next, at(now), now),
  };
}

/** The value text of the statistics box. */
export function valueText(v) {
  if (!Number.isFinite(v)) return `${NBSP}${NBSP}—${NBSP}${NBSP}`;
  if (v <= -50) return `${NBSP}−∞${NBSP}${NBSP}`;
  const text = (v > 0 ? '+' : '') + v.toFixed(1);
  return text.padStart(5, NBSP);
}

/** hh:mm:ss of the whole seconds; the hours are not capped. */
export function timeText(ms) {
  const total = Math.max(0, Math.floor(ms / 1000));
  const two = (n) => String(n).padStart(2, '0');
  return `${two(Math.floor(total / 3600))}:${two(Math.floor(total / 60) % 60)}:${two(total % 60)}`;
}

/**
 * One 100-ms reading for "Current": the readings list and the current value before and after.
 * Returns the new current value (the list is changed in place).
 */
export function currentStep(readings, current, v) {
  if (Number.isFinite(v) && v > -70) {
    readings.push(v);
    if (readings.length < 10) return current;
    const mean = readings.reduce((s, x) => s + 10 ** (x / 10), 0) / readings.length;
    readings.length = 0;
    return 10 * Math.log10(mean);
  }
  if (v <= -70) {
    readings.length = 0;
    return NaN;
  }
  return current;
}

/**
 * The height a widget keeps beside its goniometer for the tab bar and the meter below; a
 * shorter widget leaves the goniometer out.
 */
export const minMeterRoom = 150;

/** The goniometer's size in a widget of W × H pixels. */
export const goniometerSize = (w, h) => Math.max(60, Math.min(180, Math.min(w - 20, (h - 180) * 0.45)));

/** Where a point pair lands on a persistence layer of `size` pixels at device ratio p. */
export function goniometerPoint(left, right, size, p) {
  const c = size / 2;
  const rho = size / 2 - 4 * p;
  return { x: c + ((right - left) * rho) / 2, y: c - ((left + right) * rho) / 2 };
}

/**
 * One frame of the test generator. `phase` {w, T} advances; `random` gives numbers in [0, 1).
 * Returns {l, r, corr, sl, sr, lufs}.
 */
export function generatorFrame(phase, random = Math.random) {
  phase.w += 0.05;
  phase.T += 0.025;
  const { w, T } = phase;
  const base = 0.55 + 0.35 * Math.sin(T) + 0.1 * Math.cos(2.3 * T);
  const tilt = 0.25 * Math.sin(0.7 * T);
  const clamp = (x) => Math.min(0.98, Math.max(0, x));
  const l = clamp(base * (0.65 - tilt) + (random() - 0.5) * 0.06);
  const r = clamp(base * (0.65 + tilt) + (random() - 0.5) * 0.06);
  const corr = 0.72 + 0.25 * Math.cos(0.9 * T);
  const sl = [];
  const sr = [];
  for (let i = 0; i < 64; i++) {
    const theta = w + (i / 64) * 2 * Math.PI;
    sl.push(Math.sin(2 * theta) * l);
    sr.push(Math.sin(2 * theta + 0.35 * Math.cos(0.5 * w)) * r);
  }
  const c = (l * l + r * r) / 2;
  const lufs = c > 1e-10 ? -0.691 + 10 * Math.log10(2 * c) : -120;
  return { l, r, corr, sl, sr, lufs };
}

/** The text of a failure, trimmed; nothing reads as no text. */
export function failureText(e) {
  return failureTextOf(e ?? '').trim();
}
