import { describe, it, expect } from 'vitest';
import { setOverlay, attachOverlayHandler } from './overlays.js';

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
