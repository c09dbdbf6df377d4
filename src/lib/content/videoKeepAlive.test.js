import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';
import { backoffMs, loopAtEnd, watchStall, stallMs } from './videoKeepAlive.js';

/** A stand-in for a video element: its time, its buffered end and its play state are set by the test. */
function fakeVideo() {
  const listeners = {};
  return {
    currentTime: 0,
    data: 0,
    paused: false,
    seeking: false,
    ended: false,
    currentSrc: 'http://127.0.0.1/clip.mp4',
    played: 0,
    loaded: 0,
    load() {
      this.loaded += 1;
      this.currentTime = 0;
    },
    get buffered() {
      return { length: this.data ? 1 : 0, end: () => this.data };
    },
    play() {
      this.played += 1;
      return Promise.resolve();
    },
    addEventListener: (name, fn) => (listeners[name] = fn),
    removeEventListener: (name, fn) => listeners[name] === fn && delete listeners[name],
    fire: (name) => listeners[name]?.(),
  };
}

describe('watchStall', () => {
  let clock = 0;
  beforeEach(() => {
    vi.useFakeTimers();
    clock = 0;
  });
  afterEach(() => vi.useRealTimers());
  const advance = (ms) => {
    for (let t = 0; t < ms; t += 1000) {
      clock += 1000;
      vi.advanceTimersByTime(1000);
    }
  };

  // Each second the case's `step` changes the video (or not); `fires` says whether a stall is told.
  const cases = [
    ['time and data stand still while it plays', () => {}, true],
    ['the time moves on', (v) => (v.currentTime += 1), false],
    ['the time stands still but data arrives (it waits for data)', (v) => (v.data += 0.5), false],
    ['it is paused', (v) => (v.paused = true), false],
    ['it is seeking, and the seek never ends', (v) => (v.seeking = true), true],
    ['it stands at its end, not paused, and was not played on from there', (v) => (v.ended = true), true],
  ];
  for (const [name, step, fires] of cases) {
    it(`${fires ? 'tells' : 'does not tell'} a stall when ${name}`, () => {
      const video = fakeVideo();
      video.currentTime = 1.07;
      video.data = 6;
      const stalls = [];
      const stop = watchStall(video, (time) => stalls.push(time), { now: () => clock });
      for (let s = 0; s < 12; s++) {
        step(video);
        advance(1000);
      }
      stop();
      expect(stalls).toEqual(fires ? [video.currentTime] : []);
    });
  }

  // The wait before a stall is told is the caller's: the default, or a longer one after recoveries.
  for (const waitMs of [undefined, 4 * stallMs]) {
    it(`tells a stall once the time has stood still for the whole wait (${waitMs ?? 'default'}), not before`, () => {
      const wait = waitMs ?? stallMs;
      const video = fakeVideo();
      const stalls = [];
      watchStall(video, (time) => stalls.push(time), { waitMs, now: () => clock });
      video.currentTime = 3;
      advance(1000); // first look at the standing time
      advance(wait - 1000);
      expect(stalls).toEqual([]);
      advance(1000);
      expect(stalls).toEqual([3]);
      advance(20000);
      expect(stalls).toEqual([3]);
    });
  }

  it('tells how long the video played before it stood still, a loop back to its start included', () => {
    const video = fakeVideo();
    const stalls = [];
    watchStall(video, (time, played) => stalls.push([time, played]), { now: () => clock });
    for (const time of [0.5, 1.5, 2.5, 3.5, 0.25, 0.75]) {
      video.currentTime = time;
      advance(1000);
    }
    advance(stallMs + 1000);
    expect(stalls).toEqual([[0.75, 3.75]]);
  });
});

describe('loopAtEnd', () => {
  it('plays the video again from its start each time it ends, until stopped', () => {
    const video = fakeVideo();
    const stop = loopAtEnd(video);
    for (const round of [1, 2]) {
      video.currentTime = 6.01;
      video.fire('ended');
      expect([video.currentTime, video.played]).toEqual([0, round]);
    }
    stop();
    video.currentTime = 6.01;
    video.fire('ended');
    expect([video.currentTime, video.played]).toEqual([6.01, 2]);
  });
});

describe('backoffMs', () => {
  it('doubles the wait after each failure, and never waits more than a minute', () => {
    expect([0, 1, 2, 3, 4, 5, 6, 40, 5000].map((n) => backoffMs(3000, n))).toEqual([
      3000, 6000, 12000, 24000, 48000, 60000, 60000, 60000, 60000,
    ]);
    expect([0, 1, 2, 3, 4].map((n) => backoffMs(stallMs, n))).toEqual([5000, 10000, 20000, 40000, 60000]);
  });
});
