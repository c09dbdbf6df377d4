import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';
import { loopAtEnd, watchStall, stallMs } from './videoKeepAlive.js';

/** A stand-in for a video element: its time, its buffered end and its play state are set by the test. */
function fakeVideo() {
  const listeners = {};
  return {
    currentTime: 0,
    data: 0,
    paused: false,
    ended: false,
    seeking: false,
    played: 0,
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
    ['it has ended', (v) => (v.ended = true), false],
    ['it is seeking', (v) => (v.seeking = true), false],
  ];
  for (const [name, step, fires] of cases) {
    it(`${fires ? 'tells' : 'does not tell'} a stall when ${name}`, () => {
      const video = fakeVideo();
      video.currentTime = 1.07;
      video.data = 6;
      const stalls = [];
      const stop = watchStall(video, (time) => stalls.push(time), () => clock);
      for (let s = 0; s < 12; s++) {
        step(video);
        advance(1000);
      }
      stop();
      expect(stalls).toEqual(fires ? [video.currentTime] : []);
    });
  }

  it('tells a stall once the time has stood still for the whole wait, not before', () => {
    const video = fakeVideo();
    const stalls = [];
    watchStall(video, (time) => stalls.push(time), () => clock);
    video.currentTime = 3;
    advance(1000); // first look at the standing time
    advance(stallMs - 1000);
    expect(stalls).toEqual([]);
    advance(1000);
    expect(stalls).toEqual([3]);
    advance(20000);
    expect(stalls).toEqual([3]);
  });
});

describe('loopAtEnd', () => {
  it('plays the video again from its start when it ends, until stopped', () => {
    const video = fakeVideo();
    const stop = loopAtEnd(video);
    video.currentTime = 6.01;
    video.fire('ended');
    expect([video.currentTime, video.played]).toEqual([0, 1]);
    stop();
    video.currentTime = 6.01;
    video.fire('ended');
    expect([video.currentTime, video.played]).toEqual([6.01, 1]);
  });
});
