import { describe, it, expect } from 'vitest';
import { normalizeAddress, isWebAddress } from './addresses.js';
import { cityPatch, zonePatch, cityZones, zoneChoices } from './clockZones.js';
import { countFeeds } from './feedCount.js';

describe('addresses', () => {
  it.each([
    ['example.org/feed', 'https://example.org/feed', true],
    ['  http://a.b  ', 'http://a.b', true],
    ['HTTPS://A.B', 'HTTPS://A.B', true],
    ['rtsp://cam.local:554/x', 'rtsp://cam.local:554/x', false],
    ['ftp://files.example', 'ftp://files.example', false],
    ['git+ssh://h/r', 'git+ssh://h/r', false],
    ['   ', '', true],
    ['', '', true],
    ['1host://x', 'https://1host://x', true],
    ['mailto:a@b.c', 'https://mailto:a@b.c', true],
  ])('%j is stored as %j (web address: %s)', (typed, stored, web) => {
    expect(normalizeAddress(typed)).toBe(stored);
    expect(isWebAddress(stored)).toBe(web);
  });

  it('refuses what does not parse and what is not text', () => {
    expect(isWebAddress('http://')).toBe(false);
    expect(isWebAddress('not an address')).toBe(false);
    expect(isWebAddress('javascript:alert(1)')).toBe(false);
    expect(normalizeAddress(undefined)).toBe('');
  });
});

describe('clock coupling', () => {
  it.each([
    ['tokyo', { clockCity: 'tokyo', clockTimezone: 'Asia/Tokyo' }],
    ['  New York ', { clockCity: '  New York ', clockTimezone: 'America/New_York' }],
    ['Tokio', { clockCity: 'Tokio' }],
    ['local / system time', { clockCity: 'local / system time', clockTimezone: '' }],
    ['', { clockCity: '' }],
  ])('typing %j sets %j', (city, patch) => {
    expect(cityPatch(city)).toEqual(patch);
  });

  it.each([
    ['Europe/Berlin', '', { clockTimezone: 'Europe/Berlin', clockCity: 'Berlin' }],
    ['Europe/Berlin', '  ', { clockTimezone: 'Europe/Berlin', clockCity: 'Berlin' }],
    ['Europe/Berlin', 'Munich', { clockTimezone: 'Europe/Berlin' }],
    ['America/Los_Angeles', '', { clockTimezone: 'America/Los_Angeles', clockCity: 'Los Angeles' }],
    ['', '', { clockTimezone: '' }],
  ])('choosing %j with the city %j sets %j', (zone, city, patch) => {
    expect(zonePatch(zone, city)).toEqual(patch);
  });

  it('has the 23 cities and the 19 zones, every city zone among them', () => {
    expect(cityZones).toHaveLength(23);
    expect(zoneChoices).toHaveLength(19);
    const zones = new Set(zoneChoices.map(([z]) => z));
    for (const [, zone] of cityZones) expect(zones.has(zone)).toBe(true);
  });
});

describe('news feed counter', () => {
  it.each([
    ['a;;b; ', 2],
    ['', 0],
    [' ; ;', 0],
    [Array.from({ length: 11 }, (_, i) => `https://f${i}.example/rss`).join('; '), 11],
  ])('%j names %i feeds', (text, n) => {
    expect(countFeeds(text)).toBe(n);
  });
});
