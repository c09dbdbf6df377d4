import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';
import { loopAtEnd, watchStall, stallMs } from './videoKeepAlive.js';

/** A stand-in for a video element: its time, its buffered end and its play state are set by the test. */
function fakeVideo() {
  const listeners = {};
  return {
    currentTime: 0,
    data: 0,
    paused: false,
    seeking: false,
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
  // A file is loaded afresh; a stream player's media (a blob address) goes back to its start.
  const cases = [
    ['a file', 'http://127.0.0.1/clip.mp4', { loaded: 1, time: 0, played: 1 }],
    ["a stream player's media", 'blob:http://127.0.0.1/5d1c', { loaded: 0, time: 0, played: 1 }],
  ];
  for (const [name, src, after] of cases) {
    it(`plays ${name} again from its start when it ends, until stopped`, () => {
      const video = fakeVideo();
      video.currentSrc = src;
      const stop = loopAtEnd(video);
      video.currentTime = 6.01;
      video.fire('ended');
      expect({ loaded: video.loaded, time: video.currentTime, played: video.played }).toEqual(after);
      stop();
      video.currentTime = 6.01;
      video.fire('ended');
      expect({ loaded: video.loaded, time: video.currentTime, played: video.played }).toEqual({ ...after, time: 6.01 });
    });
  }
});
