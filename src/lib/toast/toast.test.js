import { describe, it, expect, vi, afterEach } from 'vitest';
import { toast, toasts } from './toast.svelte.js';

afterEach(() => vi.useRealTimers());

describe('toasts', () => {
  it('numbers toasts and removes each after its own time', () => {
    vi.useFakeTimers();
    toast('first');
    vi.advanceTimersByTime(1000);
    toast('second', 'error', 3500);
    expect(toasts.map((t) => [t.msg, t.kind])).toEqual([['first', 'info'], ['second', 'error']]);
    expect(toasts[1].id).toBe(toasts[0].id + 1);
    vi.advanceTimersByTime(2500);
    expect(toasts.map((t) => t.msg)).toEqual(['second']);
    vi.advanceTimersByTime(1000);
    expect(toasts).toHaveLength(0);
  });
});
