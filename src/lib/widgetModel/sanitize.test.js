import { describe, it, expect, vi, afterEach } from 'vitest';
import { sanitizeWidgets } from './sanitize.js';
import { widgetDisplayTitle } from './displayTitle.js';
import { builtInNewsFeeds } from './builtInNewsFeeds.js';

afterEach(() => vi.restoreAllMocks());

const one = (entry) => sanitizeWidgets([entry])[0];

describe('sanitizeWidgets: stored documents of any shape', () => {
  // Each row: a stored `items` value and what the wall must hold after reading it.
  const documents = [
    ['not an array', { items: 'garbage' }, []],
    ['null', null, []],
    ['an object', { w1: { kind: 'clock' } }, []],
    ['entries that are not records', [null, 7, 'x', [1], undefined], ['w1', 'w2', 'w3', 'w4', 'w5']],
    ['truncated record', [{ id: 'w1', kind: 'clo' }], ['w1']],
  ];
  it.each(documents)('%s loads into a valid list', (_name, stored, ids) => {
    const items = sanitizeWidgets(stored);
    expect(items.map((w) => w.id)).toEqual(ids);
    for (const w of items) {
      expect(w.kind).toMatch(/^(html|rss|video|weather|news|clock|levelmeter|notes|file)$/);
      expect(typeof w.title).toBe('string');
      expect(typeof w.url).toBe('string');
    }
  });

  it('keeps the first 32 of 40 entries', () => {
    const stored = Array.from({ length: 40 }, (_, i) => ({ id: 'w' + (i + 1), kind: 'clock' }));
    const items = sanitizeWidgets(stored);
    expect(items).toHaveLength(32);
    expect(items.at(-1).id).toBe('w32');
  });

  it('repairs duplicate ids with the position number and warns for each', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const items = sanitizeWidgets([{ id: 'a' }, { id: 'a' }, { id: 'w2' }]);
    expect(items.map((w) => w.id)).toEqual(['a', 'w2', 'w3']);
    expect(warn.mock.calls.map((c) => c[0])).toEqual([
      'widgets: duplicate id a in settings, using w2 instead',
      'widgets: duplicate id w2 in settings, using w3 instead',
    ]);
  });

  it('skips ids already taken further on, and names a missing id "undefined"', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const items = sanitizeWidgets([{ id: 'w2' }, { id: 'w3' }, {}]);
    expect(items.map((w) => w.id)).toEqual(['w2', 'w3', 'w4']);
    expect(warn).toHaveBeenCalledWith('widgets: duplicate id undefined in settings, using w4 instead');
  });

  it.each([
    ['33 characters', 'a'.repeat(33)],
    ['a dot', 'my.widget'],
    ['a number', 5],
    ['empty', ''],
  ])('replaces an id with %s by w + its position', (_name, id) => {
    expect(sanitizeWidgets([{ id: 'x' }, { id }])[1].id).toBe('w2');
  });

  it('does not change its input', () => {
    const stored = [{ id: 'a', kind: 'news', newsCount: 500, extra: 1 }];
    const copy = structuredClone(stored);
    sanitizeWidgets(stored);
    expect(stored).toEqual(copy);
  });
});

describe('sanitizeWidgets: fields of each kind', () => {
  it('reads an unknown kind as a web page with its defaults and nothing else', () => {
    expect(one({ id: 'w1', kind: 'iframe', city: 'Rome', muted: false })).toEqual({
      id: 'w1',
      kind: 'html',
      title: '',
      url: '',
      zoom: 1,
      suppressPopups: false,
      autoReload: false,
      xToken: '',
    });
  });

  it('writes fields in record order with the defaults of every kind', () => {
    const kinds = ['rss', 'video', 'weather', 'news', 'clock', 'levelmeter', 'notes', 'file'];
    const records = Object.fromEntries(kinds.map((kind) => [kind, one({ id: 'w1', kind })]));
    expect(Object.keys(records.rss)).toEqual([
      'id', 'kind', 'title', 'url', 'intervalSeconds', 'autoReload', 'pictureLocation',
      'titleFontSize', 'leadFontSize', 'translateTo',
    ]);
    expect(records.rss).toMatchObject({ intervalSeconds: 8, pictureLocation: 'background', translateTo: 'none' });
    expect(records.video).toMatchObject({ muted: true, autoplay: true, loop: true });
    expect(records.weather).toMatchObject({ city: 'Bern', updateHours: 1, tempUnit: 'celsius' });
    expect(records.news).toMatchObject({
      newsUrls: builtInNewsFeeds, newsCount: 20, updateMinutes: 30, autoScroll: false,
      titleFontSize: 'medium', leadFontSize: 'medium',
    });
    expect(records.clock).toMatchObject({
      clockCity: 'Zurich', clockTimezone: 'Europe/Zurich', clockTimeFormat: 'system',
    });
    expect(records.levelmeter).toMatchObject({ audioDeviceId: '', audioSource: 'live', meterMode: 'ppm' });
    expect(records.notes).toEqual({ id: 'w1', kind: 'notes', title: '', url: '', notesPath: '' });
    expect(records.file).toMatchObject({
      filePath: '', fileAutoReload: true, fileReloadMinutes: 0, fileTextSize: 'extraSmall',
      fileShowFooter: false,
    });
  });

  // [kind, field, stored value, value read back]
  const values = [
    ['html', 'zoom', 7, 5],
    ['html', 'zoom', 'abc', 1],
    ['html', 'zoom', 0.1, 0.25],
    ['html', 'zoom', null, 1],
    ['html', 'zoom', Infinity, 1],
    ['html', 'suppressPopups', 'true', false],
    ['html', 'xToken', 12, ''],
    ['news', 'newsCount', 5, 10],
    ['news', 'newsCount', 500, 100],
    ['news', 'newsCount', 0, 20],
    ['news', 'newsCount', '40', 40],
    ['news', 'newsUrls', ['a'], builtInNewsFeeds],
    ['news', 'translateTo', 'EN', 'none'],
    ['news', 'translateTo', 'de', 'de'],
    ['file', 'fileReloadMinutes', 2.6, 3],
    ['file', 'fileReloadMinutes', -1, 0],
    ['file', 'fileReloadMinutes', 90, 60],
    ['file', 'fileReloadMinutes', 'x', 0],
    ['file', 'fileAutoReload', 0, true],
    ['file', 'fileAutoReload', false, false],
    ['file', 'fileTextSize', 'huge', 'extraSmall'],
    ['rss', 'intervalSeconds', 0, 8],
    ['rss', 'intervalSeconds', 2.5, 2.5],
    ['rss', 'pictureLocation', 'middle', 'background'],
    ['rss', 'titleFontSize', 'large', 'large'],
    ['video', 'muted', false, false],
    ['video', 'loop', 'no', true],
    ['weather', 'city', 3, 'Bern'],
    ['weather', 'updateHours', 'soon', 1],
    ['weather', 'tempUnit', 'kelvin', 'celsius'],
    ['clock', 'clockTimezone', '', ''],
    ['clock', 'clockTimezone', 1, 'Europe/Zurich'],
    ['clock', 'clockTimeFormat', 'app', 'app'],
    ['levelmeter', 'meterMode', 'lufs', 'lufs'],
    ['levelmeter', 'audioSource', 'mic', 'live'],
  ];
  it.each(values)('%s %s stored as %j reads %j', (kind, field, stored, expected) => {
    expect(one({ id: 'w1', kind, [field]: stored })[field]).toEqual(expected);
  });
});

describe('widgetDisplayTitle', () => {
  it.each([
    [{ id: 'w4', kind: 'clock', title: '', clockCity: 'Tokyo' }, 3, 'Clock Tokyo'],
    [{ id: 'w4', kind: 'clock', title: '', clockCity: '  ' }, 3, 'Clock 4'],
    [{ id: 'w2', kind: 'file', title: '', filePath: ' /Users/a/log/app.log ' }, 1, 'app.log'],
    [{ id: 'w2', kind: 'file', title: '', filePath: 'C:\\logs\\b.txt' }, 1, 'b.txt'],
    [{ id: 'w2', kind: 'file', title: '', filePath: '' }, 1, 'File 2'],
    [{ id: 'lobby', kind: 'html', title: '' }, 0, 'Widget lobby'],
    [{ id: 'w', kind: 'rss', title: '' }, 6, 'RSS 7'],
    [{ id: 'w3', kind: 'levelmeter', title: '  Desk  ' }, 2, 'Desk'],
    [{ id: 'w9', kind: 'weather' }, 8, 'Weather 9'],
  ])('%j at %i is %s', (item, position, expected) => {
    expect(widgetDisplayTitle(item, position)).toBe(expected);
  });
});
