import { test, expect } from 'vitest';
import { clockTime } from './clockTime.js';

test('the footer time has two digits in each part, 24-hour, local', () => {
  expect(clockTime(new Date(2025, 0, 2, 9, 5, 3))).toBe('09:05:03');
  expect(clockTime(new Date(2025, 0, 2, 23, 59, 59))).toBe('23:59:59');
  expect(clockTime(new Date(2025, 0, 2, 0, 0, 0))).toBe('00:00:00');
  expect(clockTime(null)).toBe('');
});
