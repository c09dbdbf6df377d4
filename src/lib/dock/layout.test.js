import { describe, it, expect } from 'vitest';
import { defaultGridPlan, isValidLayout, layoutMatchesWidgets, storedForm } from './layout.js';
import { hasSource, shortLink } from './tabRules.js';

describe('default grid', () => {
  const placed = (n) =>
    defaultGridPlan(Array.from({ length: n }, (_, i) => 'w' + (i + 1))).map((s) =>
      s.referencePanel ? `${s.id} ${s.direction} ${s.referencePanel}` : s.id,
    );

  it.each([
    [0, []],
    [1, ['w1']],
    [3, ['w1', 'w2 right w1', 'w3 below w1']],
    [5, ['w1', 'w2 right w1', 'w3 right w2', 'w4 below w1', 'w5 below w2']],
    [
      9,
      ['w1', 'w2 right w1', 'w3 right w2', 'w4 below w1', 'w5 below w2', 'w6 below w3',
        'w7 below w4', 'w8 below w5', 'w9 below w6'],
    ],
  ])('places %i widgets', (n, steps) => {
    expect(placed(n)).toEqual(steps);
  });
});

describe('layout snapshots', () => {
  it.each([
    [{ grid: { width: 10, height: 5 } }, true],
    [{ grid: { width: 0, height: 5 } }, false],
    [{ grid: { width: 10, height: -1 } }, false],
    [{ grid: { width: '10', height: '5' } }, true],
    [{ grid: null }, false],
    [{ grid: 'x' }, false],
    [[], false],
    [null, false],
  ])('%j is usable: %s', (layout, usable) => {
    expect(isValidLayout(layout)).toBe(usable);
  });

  it('matches the widget ids exactly, in any order', () => {
    const layout = { panels: { w2: {}, w1: {} } };
    expect(layoutMatchesWidgets(layout, ['w1', 'w2'])).toBe(true);
    expect(layoutMatchesWidgets(layout, ['w1', 'w2', 'w3'])).toBe(false);
    expect(layoutMatchesWidgets(layout, ['w1'])).toBe(false);
    expect(layoutMatchesWidgets({ panels: ['w1'] }, ['0'])).toBe(false);
    expect(layoutMatchesWidgets({}, [])).toBe(true);
  });

  it('stores a copy without the maximised node', () => {
    const layout = { grid: { width: 1, height: 1, maximizedNode: { location: [0] } }, panels: {} };
    const stored = storedForm(layout);
    expect(stored).toEqual({ grid: { width: 1, height: 1 }, panels: {} });
    expect(layout.grid.maximizedNode).toBeDefined();
  });
});

describe('tab actions', () => {
  it('shortens links longer than 72 characters to 69 and an ellipsis', () => {
    const long = 'https://example.com/' + 'a'.repeat(60);
    expect(shortLink(long)).toBe(long.slice(0, 69) + '…');
    const limit = 'h'.repeat(72);
    expect(shortLink(limit)).toBe(limit);
  });

  it.each([
    [{ kind: 'weather', city: '  ' }, false],
    [{ kind: 'weather', city: 'Basel' }, true],
    [{ kind: 'rss', url: '' }, false],
    [{ kind: 'html', url: ' https://a ' }, true],
    [{ kind: 'video', url: ' ' }, false],
    [{ kind: 'notes' }, true],
    [{ kind: 'file' }, true],
    [{ kind: 'clock' }, true],
    [{ kind: 'levelmeter' }, true],
    [{ kind: 'news', url: '' }, true],
  ])('%j has a source: %s', (widget, expected) => {
    expect(hasSource(widget)).toBe(expected);
  });
});
