import { describe, it, expect, vi, afterEach } from 'vitest';
import { setOverlay, attachOverlayHandler, overlayReporter, boxOf } from './overlays.js';

describe('overlay registry', () => {
  it('tells a late handler of open overlays and then of every change', () => {
    setOverlay('drawer', true, { x: 1, y: 0, width: 2, height: 3 });
    setOverlay('toaster', true);
    setOverlay('toaster', false);
    setOverlay('topbar', false); // never opened: nothing to report
    const seen = [];
    const detach = attachOverlayHandler((...a) => seen.push(a));
    setOverlay('bottombar', true);
    setOverlay('bottombar', false);
    setOverlay('bottombar', false);
    expect(seen).toEqual([
      ['drawer', true, { x: 1, y: 0, width: 2, height: 3 }],
      ['bottombar', true, undefined],
      ['bottombar', false, undefined],
    ]);
    detach();
    setOverlay('drawer', false);
    expect(seen).toHaveLength(3);
  });
});

describe('overlay reports', () => {
  // Animation frames run only when the test says so.
  const frames = new Map();
  let lastFrame = 0;
  vi.stubGlobal('requestAnimationFrame', (fn) => (frames.set(++lastFrame, fn), lastFrame));
  vi.stubGlobal('cancelAnimationFrame', (id) => frames.delete(id));
  const runFrames = () => {
    const due = [...frames.values()];
    frames.clear();
    due.forEach((fn) => fn());
  };
  let detach = () => {};
  afterEach(() => detach());

  function watch() {
    const seen = [];
    detach = attachOverlayHandler((...a) => seen.push(a));
    return seen;
  }

  it('measures in the next frame, covers the page without a box, and drops a replaced measurement', () => {
    const seen = watch();
    const { report } = overlayReporter('menu');
    const element = { getBoundingClientRect: () => ({ left: 5, top: 6, width: 7, height: 8, x: 5, y: 6 }) };
    report(() => boxOf(element));
    expect(seen).toEqual([]);
    runFrames();
    report(() => boxOf(null));
    runFrames();
    report(() => boxOf(element));
    report(false); // before its frame: the measurement never comes
    runFrames();
    report(true);
    expect(seen).toEqual([
      ['menu', true, { x: 5, y: 6, width: 7, height: 8 }],
      ['menu', true, undefined],
      ['menu', false, undefined],
      ['menu', true, undefined],
    ]);
    report(false);
  });

  it('reports nothing after a cancel', () => {
    const seen = watch();
    const { report, cancel } = overlayReporter('list');
    report(() => ({ x: 0, y: 0, width: 1, height: 1 }));
    cancel();
    runFrames();
    expect(seen).toEqual([]);
  });
});
