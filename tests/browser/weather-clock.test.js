// The weather and clock widgets in chromium: the weather answered by the bridge double, the
// clock on Playwright's fake clock under chosen browser time zones.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settingsFile } from './harness.js';
import { openWall, faults, fakeClock, pause, deferred } from './wall/helpers.js';

const settle = () => new Promise((r) => setTimeout(r, 150));
const inWidget = (id, selector = '') => `[data-widget="${id}"] ${selector}`;
const wall = (items, extra = {}) => settingsFile({ dashboardSeeded: true, widgets: { count: items.length, items }, ...extra });
const weatherCalls = (app) => app.callsOf('fetch_weather');

/** A seven-day answer starting on Wednesday 1 May 2024. */
function forecast(location, { temperature = 21.4, codes = [0, 1, 2, 3, 45, 61, 95] } = {}) {
  return {
    location,
    current: {
      temperature,
      humidity: 55,
      apparent_temperature: 19.6,
      weather_code: 3,
      is_day: true,
      wind_speed: 9.4,
      wind_direction: 250,
      precipitation: 0,
    },
    daily: codes.map((code, i) => ({
      date: `2024-05-0${i + 1}`,
      weather_code: code,
      temp_max: 18.5 + i,
      temp_min: i === 6 ? null : 7.2 + i,
      precipitation_sum: 0,
      precipitation_probability: 10,
      wind_speed_max: 12,
    })),
  };
}

function weatherView(page, id) {
  return page.$eval(inWidget(id), (root) => ({
    note: root.querySelector('.note, .panel-state')?.innerText.replace(/\s+/g, ' ').trim() ?? null,
    noteColour: root.querySelector('.failure .title') && getComputedStyle(root.querySelector('.failure .title')).color,
    detail: root.querySelector('.failure .detail')?.textContent ?? null,
    location: root.querySelector('.location')?.textContent.trim() ?? null,
    temperature: root.querySelector('.temperature')?.textContent.trim() ?? null,
    details: [...root.querySelectorAll('.details span')].map((s) => s.textContent.trim()),
    days: [...root.querySelectorAll('.day')].map((d) => [
      d.querySelector('.day-name').textContent.trim(),
      d.querySelector('.weather-icon').dataset.icon,
      d.querySelector('.day-temps').textContent.trim(),
    ]),
    titles: [...root.querySelectorAll('.day-name')].map((n) => n.getAttribute('title')),
  }));
}

/**
 * The text colour (for SVG text its fill) of the element `selector` and the ground it stands on
 * (the nearest background that is not transparent), as painted sRGB bytes.
 */
const look = (page, selector) =>
  page.$eval(selector, (el) => {
    const paint = (fill) => {
      const c = document.createElement('canvas').getContext('2d');
      c.fillStyle = fill;
      c.fillRect(0, 0, 1, 1);
      return [...c.getImageData(0, 0, 1, 1).data.slice(0, 3)];
    };
    let ground = el;
    while (ground && getComputedStyle(ground).backgroundColor === 'rgba(0, 0, 0, 0)') ground = ground.parentElement;
    const style = getComputedStyle(el);
    return { text: paint(el instanceof SVGElement ? style.fill : style.color), ground: paint(getComputedStyle(ground ?? document.body).backgroundColor) };
  });

/** Asserts light text on a dark ground, or (`light`) dark text on a light ground. */
async function assertMode(page, selector, light) {
  const seen = await look(page, selector);
  const [dim, bright] = light ? [seen.text, seen.ground] : [seen.ground, seen.text];
  assert.ok(Math.max(...dim) < 100 && Math.min(...bright) > 180, `${selector}: text ${seen.text} on ${seen.ground}`);
}

/** Switches the mode from dark to light and waits until the page has taken it. */
async function toLight(page) {
  await page.evaluate(() => window.__wall.toggleMode());
  await page.waitForFunction(() => document.documentElement.dataset.mode === 'light');
}

/** Narrows a weather widget to `width` CSS pixels. */
const setWidth = (page, id, width) =>
  page.$eval(inWidget(id), (el, w) => Object.assign(el.style, { right: 'auto', width: `${w}px` }), width);

test('weather: cards by width, both units, day names by their own date under any time zone', async (t) => {
  for (const timezoneId of ['Pacific/Kiritimati', 'Pacific/Pago_Pago']) {
    await t.test(timezoneId, async () => {
      const items = [
        { id: 'w1', kind: 'weather', city: 'Bern' },
        { id: 'w2', kind: 'weather', city: 'Denver', tempUnit: 'fahrenheit' },
      ];
      const app = await openWall(wall(items), {
        commands: { fetch_weather: ({ city }) => forecast(city) },
        browser: { timezoneId },
      });
      try {
        await app.page.waitForSelector(inWidget('w2', '.day'));
        const celsius = await weatherView(app.page, 'w1');
        assert.equal(celsius.location, 'Bern');
        assert.equal(celsius.temperature, '21°');
        assert.deepEqual(celsius.details, ['Feels like 20°', 'Humidity 55%', 'Wind 9.4 km/h']);
        const fahrenheit = await weatherView(app.page, 'w2');
        assert.equal(fahrenheit.temperature, '71°');
        assert.deepEqual(fahrenheit.details, ['Feels like 67°', 'Humidity 55%', 'Wind 9.4 km/h']);
        for (const [width, cards] of [[100, 1], [600, 6], [1000, 7]]) {
          await setWidth(app.page, 'w1', width);
          await app.page.waitForFunction(
            ([sel, n]) => document.querySelectorAll(sel).length === n,
            [inWidget('w1', '.day'), cards],
          );
        }
        const { days, titles } = await weatherView(app.page, 'w1');
        assert.deepEqual(days, [
          ['Wednesday', 'clear', '19° / 7°'],
          ['Thursday', 'mostlyClear', '20° / 8°'],
          ['Friday', 'partlyCloudy', '21° / 9°'],
          ['Saturday', 'overcast', '22° / 10°'],
          ['Sunday', 'fog', '23° / 11°'],
          ['Monday', 'rain', '24° / 12°'],
          ['Tuesday', 'thunder', '25° / —°'],
        ]);
        assert.deepEqual(titles, days.map(([name]) => name));
        assert.deepEqual((await weatherView(app.page, 'w2')).days[0], ['Wednesday', 'clear', '65° / 45°']);
        assert.deepEqual(faults(app), []);
      } finally {
        await app.close();
      }
    });
  }
});

test('weather in German, with the older section as the city fallback; screenshots dark and light', async () => {
  const items = [
    { id: 'w1', kind: 'weather', city: '' },
    { id: 'w2', kind: 'weather', city: 'Zurich' },
  ];
  const app = await openWall(wall(items, { language: 'de', contentWidgets: { weather: { city: 'Basel', updateHours: 2 } } }), {
    commands: { fetch_weather: ({ city }) => forecast(city, { codes: [51, 80, 71, 86, 99, 48, 4] }) },
  });
  try {
    await app.page.waitForSelector(inWidget('w1', '.day'));
    assert.deepEqual(weatherCalls(app).map((c) => c.args.city).sort(), ['Basel', 'Zurich']);
    const view = await weatherView(app.page, 'w1');
    assert.equal(view.location, 'Basel');
    assert.deepEqual(view.days.map(([name, icon]) => [name, icon]).slice(0, 3), [
      ['Mittwoch', 'drizzle'],
      ['Donnerstag', 'showers'],
      ['Freitag', 'snow'],
    ]);
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await setWidth(app.page, 'w2', 1000);
    await app.page.waitForFunction((sel) => document.querySelectorAll(sel).length === 7, inWidget('w2', '.day'));
    const icons = (await weatherView(app.page, 'w2')).days.map(([, icon]) => icon);
    assert.deepEqual(icons, ['drizzle', 'showers', 'snow', 'snow', 'thunder', 'fog', 'unknown']);
    await assertMode(app.page, inWidget('w2', '.temperature'), false);
    await app.screenshot('weather-dark');
    await toLight(app.page);
    await assertMode(app.page, inWidget('w2', '.temperature'), true);
    await app.screenshot('weather-light');
  } finally {
    await app.close();
  }
});

test('weather: a failure after a success shows the error until the next success; one request per reload', async () => {
  const answers = [
    () => forecast('Bern'),
    () => Promise.reject('No results found'),
    () => forecast('Bern', { temperature: 3 }),
  ];
  const app = await openWall(wall([{ id: 'w1', kind: 'weather', city: 'Bern' }]), {
    commands: { fetch_weather: () => (answers.shift() ?? (() => forecast('Bern', { temperature: 5 })))() },
  });
  const reload = () => app.page.locator('.dv-tab', { hasText: 'Weather 1' }).locator('[aria-label="Reload"]').click();
  try {
    await app.page.waitForSelector(inWidget('w1', '.temperature'));
    assert.equal((await weatherView(app.page, 'w1')).temperature, '21°');
    await reload();
    await app.page.waitForSelector(inWidget('w1', '.failure'));
    const failed = await weatherView(app.page, 'w1');
    assert.deepEqual(
      [failed.note, failed.noteColour, failed.detail, failed.temperature],
      ['The weather could not be loaded The weather service knows no place of this name. No results found Retry', 'rgb(239, 68, 68)', 'No results found', null],
    );
    await reload();
    await app.page.waitForSelector(inWidget('w1', '.temperature'));
    assert.equal((await weatherView(app.page, 'w1')).temperature, '3°');
    for (let i = 0; i < 5; i++) await reload();
    await app.waitForCalls(() => weatherCalls(app).length === 8);
    await settle();
    assert.equal(weatherCalls(app).length, 8);
  } finally {
    await app.close();
  }
});

test('weather: a late answer for the city before is dropped; for the same city the last to arrive wins', async () => {
  const pending = [];
  const app = await openWall(wall([{ id: 'w1', kind: 'weather', city: 'Bern' }]), {
    commands: {
      fetch_weather: (args) => {
        const answer = deferred();
        pending.push({ args, answer });
        return answer.promise;
      },
    },
  });
  const shown = async () => {
    const v = await weatherView(app.page, 'w1');
    return v.note ?? `${v.location} ${v.temperature}`;
  };
  try {
    await app.waitForCalls(() => pending.length === 1);
    assert.equal(await shown(), 'Loading…');
    await app.page.evaluate(() => window.__wall.updateWidget('w1', { city: 'Basel' }));
    await app.waitForCalls(() => pending.length === 2);
    pending[1].answer.resolve(forecast('Basel', { temperature: 12 }));
    await app.page.waitForSelector(inWidget('w1', '.temperature'));
    pending[0].answer.reject('the old city failed late');
    await settle();
    assert.equal(await shown(), 'Basel 12°');

    // Two reloads close together: both requests count, the answer that comes last is shown.
    const reload = () => app.page.locator('.dv-tab', { hasText: 'Weather 1' }).locator('[aria-label="Reload"]').click();
    await reload();
    await reload();
    await app.waitForCalls(() => pending.length === 4);
    pending[3].answer.resolve(forecast('Basel', { temperature: 14 }));
    await settle();
    pending[2].answer.resolve(forecast('Basel', { temperature: 13 }));
    await app.page.waitForFunction((s) => document.querySelector(s)?.textContent.trim() === '13°', inWidget('w1', '.temperature'));
    await settle();
    assert.equal(await shown(), 'Basel 13°');
  } finally {
    await app.close();
  }
});

test('weather refresh period: the record, else the older section, else an hour; never under 3 minutes', async (t) => {
  const cases = [
    ['0.01 hours', 0.01, undefined, 3],
    ['no value anywhere', undefined, undefined, 60],
    ['the older section', undefined, 0.5, 30],
    ['more hours than a timer holds', 1e6, undefined, null],
  ];
  for (const [name, hours, legacy, minutes] of cases) {
    await t.test(name, async () => {
      const extra = legacy === undefined ? {} : { contentWidgets: { weather: { updateHours: legacy } } };
      const app = await openWall(wall([{ id: 'w1', kind: 'weather', city: 'Bern' }], extra), {
        commands: { fetch_weather: () => forecast('Bern') },
        clock: fakeClock(),
      });
      try {
        await app.page.waitForSelector(inWidget('w1', '.temperature'));
        await pause(app.page);
        // Changing the period restarts the timer now.
        await app.page.evaluate(() => window.__wall.updateWidget('w1', { updateHours: 24 }));
        await app.page.evaluate((h) => window.__wall.updateWidget('w1', { updateHours: h }), hours ?? null);
        await settle();
        const before = weatherCalls(app).length;
        await app.page.clock.runFor((minutes ?? 60) * 60_000 - 1000);
        await settle();
        assert.equal(weatherCalls(app).length, before);
        if (minutes === null) return;
        await app.page.clock.runFor(2000);
        await app.waitForCalls(() => weatherCalls(app).length === before + 1);
      } finally {
        await app.close();
      }
    });
  }
});

function clockView(page, id) {
  return page.$eval(inWidget(id, 'svg'), (svg) => {
    const texts = Object.fromEntries(
      [...svg.querySelectorAll('text')].map((el) => [el.classList[0], { text: el.textContent, y: Number(el.getAttribute('y')) }]),
    );
    const dots = [...svg.querySelectorAll('circle')];
    const time = svg.querySelector('.time');
    return {
      label: svg.getAttribute('aria-label').replace(/\s/gu, ' '),
      texts,
      period: [...svg.querySelectorAll('.period')].map((p) => p.textContent),
      timeSize: getComputedStyle(time).fontSize,
      lit: dots.filter((d) => d.classList.contains('lit')).map((d) => [Number(d.getAttribute('cx')).toFixed(2), Number(d.getAttribute('cy')).toFixed(2)]),
      dots: dots.length,
    };
  });
}

test('clock: zones, formats, the lit dots at second 30, with and without a city', async () => {
  const items = [
    { id: 'w1', kind: 'clock', clockCity: 'Tokyo', clockTimezone: 'Asia/Tokyo', clockTimeFormat: 'app' },
    { id: 'w2', kind: 'clock', clockCity: 'Nowhere', clockTimezone: 'Mars/Olympus_Mons', clockTimeFormat: 'system' },
    { id: 'w3', kind: 'clock', clockCity: '', clockTimezone: 'Asia/Tokyo', clockTimeFormat: 'system' },
    { id: 'w4', kind: 'clock', clockCity: ' ', clockTimezone: '', clockTimeFormat: 'app' },
    { id: 'w5', kind: 'clock', clockCity: 'Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch', clockTimezone: 'Europe/London' },
  ];
  const app = await openWall(wall(items, { language: 'de' }), {
    browser: { timezoneId: 'Europe/Zurich', locale: 'en-US' },
    clock: fakeClock('2024-05-01T05:06:10Z'),
  });
  try {
    await app.page.waitForSelector(inWidget('w4', 'svg'));
    await app.page.clock.pauseAt(new Date('2024-05-01T05:06:30Z'));
    await app.page.clock.runFor(500);
    const [tokyo, unknown, system, local] = await Promise.all(['w1', 'w2', 'w3', 'w4'].map((id) => clockView(app.page, id)));

    // Fixed 24-hour Tokyo time; weekday and date in the interface language.
    assert.equal(tokyo.label, '14:06:30 — Mittwoch, 1. Mai 2024 Tokyo');
    assert.deepEqual(
      Object.fromEntries(Object.entries(tokyo.texts).map(([k, v]) => [k, [v.text, v.y]])),
      { weekday: ['Mittwoch', 25], time: ['14:06:30', 45.5], date: ['1. Mai 2024', 61], city: ['Tokyo', 73] },
    );
    assert.equal(tokyo.timeSize, '13.5px');
    // A zone the formatter does not know: local time, weekday and date.
    assert.equal(unknown.label, '07:06:30 — Wednesday, May 1, 2024 Nowhere');
    // The system's format with its day period in a smaller run.
    assert.equal(system.label, '2:06:30 PM — Wednesday, May 1, 2024');
    assert.deepEqual(system.period.map((p) => p.trim()), ['', 'PM']);
    assert.equal(system.timeSize, '11.5px');
    // Without a city the three lines move down and no city is drawn.
    assert.deepEqual(
      Object.fromEntries(Object.entries(system.texts).map(([k, v]) => [k, v.y])),
      { weekday: 28, time: 48.5, date: 65 },
    );
    assert.equal(local.label, '07:06:30 — Mittwoch, 1. Mai 2024');

    // Second 30: dots 0 to 30 of the outer ring and the hour dots at 0, 5, …, 30.
    const ring = (r, seconds) =>
      seconds.map((i) => [(50 + r * Math.sin((i * Math.PI) / 30)).toFixed(2), (50 - r * Math.cos((i * Math.PI) / 30)).toFixed(2)]);
    const expected = [...ring(46, [...Array(31).keys()]), ...ring(41.5, [0, 5, 10, 15, 20, 25, 30])];
    assert.equal(tokyo.dots, 72);
    assert.deepEqual(tokyo.lit, expected);
    assert.deepEqual(local.lit, expected);
    // A long city is drawn only inside the hour ring: the pixels at the face's edge and beyond,
    // on the city's line, keep the panel's ground.
    const inkOutside = await app.page.$eval(inWidget('w5', 'svg'), (svg) => {
      const city = svg.querySelector('.city');
      const box = city.getBBox();
      const ring = svg.getBoundingClientRect();
      const scale = ring.width / 108;
      const y = ring.top + (box.y + box.height / 2 + 4) * scale;
      const drawn = (x) => city.contains(document.elementFromPoint(x, y)) || document.elementFromPoint(x, y) === city;
      return { wide: box.width > 100, at: [ring.left + 2, ring.left + 12 * scale, ring.right - 12 * scale, ring.right - 2].filter(drawn) };
    });
    assert.deepEqual(inkOutside, { wide: true, at: [] });
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await assertMode(app.page, inWidget('w1', '.time'), false);
    await app.screenshot('clock-dark');
    await toLight(app.page);
    await assertMode(app.page, inWidget('w1', '.time'), true);
    await app.screenshot('clock-light');
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('weather in narrow panels of a large window: nothing overlaps, every icon stays in its box', async (t) => {
  // A wall of weather panels, as narrow as the grid makes them in a window of that size.
  const cases = [
    [{ width: 1920, height: 1080 }, 25],
    [{ width: 1920, height: 1080 }, 32],
    [{ width: 1280, height: 800 }, 16],
    [{ width: 1280, height: 800 }, 4],
    [{ width: 1280, height: 800 }, 1],
  ];
  const codes = [0, 1, 2, 3, 45, 51, 80, 61, 71, 95, 7];
  for (const [viewport, count] of cases) {
    await t.test(`${count} panels at ${viewport.width} × ${viewport.height}`, async () => {
      const items = Array.from({ length: count }, (_, i) => ({ id: `w${i + 1}`, kind: 'weather', city: 'Bern' }));
      const app = await openWall(wall(items), {
        commands: { fetch_weather: () => forecast('Bern', { temperature: -12.4, codes }) },
        viewport,
      });
      try {
        await app.page.waitForFunction((n) => document.querySelectorAll('.weather-widget .temperature').length === n, count);
        const faultsSeen = await app.page.$$eval('.weather-widget', (roots) => {
          const box = (el) => el.getBoundingClientRect();
          const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
          const inside = (a, b) => a.left >= b.left - 0.5 && a.right <= b.right + 0.5 && a.top >= b.top - 0.5 && a.bottom <= b.bottom + 0.5;
          const found = [];
          for (const root of roots) {
            const id = root.dataset.widget;
            const panel = box(root);
            // What a short panel leaves out is not drawn, and has no box.
            const parts = ['.now-icon', '.temperature', '.details'].map((s) => root.querySelector(s)).filter((el) => el.checkVisibility()).map(box);
            for (const [i, a] of parts.entries()) {
              if (!inside(a, panel)) found.push(`${id}: part ${i} outside ${panel.width} px`);
              for (const b of parts.slice(i + 1)) if (overlap(a, b)) found.push(`${id}: parts overlap at ${panel.width} px`);
            }
            // Each drawing within its 64 × 64 view box, strokes included.
            for (const svg of [...root.querySelectorAll('.weather-icon')].filter((el) => el.checkVisibility())) {
              const toBox = svg.getScreenCTM().inverse();
              for (const shape of svg.querySelectorAll('path, circle, line')) {
                const b = shape.getBBox();
                const m = toBox.multiply(shape.getScreenCTM());
                const pad = shape.closest('[stroke]') && !shape.getAttribute('vector-effect') ? Number(getComputedStyle(shape).strokeWidth.replace('px', '')) / 2 : 0;
                const xs = [b.x, b.x + b.width].map((x) => m.a * x + m.e);
                const ys = [b.y, b.y + b.height].map((y) => m.d * y + m.f);
                if (Math.min(...xs) - pad < -0.01 || Math.max(...xs) + pad > 64.01 || Math.min(...ys) - pad < -0.01 || Math.max(...ys) + pad > 64.01)
                  found.push(`${svg.dataset.icon}: ${xs.map((x) => x.toFixed(1))} × ${ys.map((y) => y.toFixed(1))}`);
              }
            }
          }
          return [...new Set(found)];
        });
        assert.deepEqual(faultsSeen, []);
        await app.page.waitForSelector('.splash', { state: 'detached' });
        await app.screenshot(`weather-narrow-${count}-${viewport.width}`);
      } finally {
        await app.close();
      }
    });
  }
});

test('weather in short panels leaves out whole what does not fit, the forecast first; a failure keeps its headline and Retry', async (t) => {
  const items = [{ id: 'w1', kind: 'weather', city: 'Bern' }, { id: 'w2', kind: 'weather', city: 'Broken' }];
  const app = await openWall(wall(items), {
    commands: {
      fetch_weather: ({ city }) =>
        city === 'Broken' ? Promise.reject('HTTP status 500 Internal Server Error for url (http://127.0.0.1:9/v1/forecast?latitude=46.95)') : forecast('Bern'),
    },
    viewport: { width: 1280, height: 800 },
  });
  try {
    await app.page.waitForSelector(inWidget('w1', '.temperature'));
    await app.page.waitForSelector(inWidget('w2', '.failure'));
    await app.page.waitForSelector('.splash', { state: 'detached' });
    // What each panel shows (drawn, with a box) and whether it lies whole inside the panel.
    const seen = () =>
      app.page.$$eval('.weather-widget', (roots) =>
        roots.map((root) => {
          const panel = root.getBoundingClientRect();
          const shown = (selector) =>
            [...root.querySelectorAll(selector)]
              .filter((el) => el.checkVisibility() && el.getBoundingClientRect().height > 0)
              .map((el) => {
                const r = el.getBoundingClientRect();
                return { height: Math.round(r.height), inside: r.top >= panel.top - 0.5 && r.bottom <= panel.bottom + 0.5 };
              });
          const parts = ['header', '.now-main', '.details', '.day', '.day-icon .weather-icon', '.failure .icon', '.failure .title', '.failure .reason', '.failure .detail', '.failure button'];
          return Object.fromEntries(parts.map((p) => [p, shown(p)]));
        }),
      );
    const cases = [
      // height, what the weather shows, what the failure shows
      [320, ['header', '.now-main', '.details', '.day'], ['.failure .icon', '.failure .title', '.failure .reason', '.failure .detail', '.failure button']],
      [213, ['header', '.now-main', '.details'], ['.failure .icon', '.failure .title', '.failure .reason', '.failure .detail', '.failure button']],
      [150, ['.now-main'], ['.failure .title', '.failure .reason', '.failure .detail', '.failure button']],
      [110, ['.now-main'], ['.failure .title', '.failure button']],
    ];
    for (const [height, weather, failure] of cases) {
      await t.test(`${height} px high`, async () => {
        await app.page.$$eval('.weather-widget', (roots, h) => roots.forEach((el) => Object.assign(el.style, { bottom: 'auto', height: `${h}px` })), height);
        // Two frames: the panels' size observers have run.
        await app.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const views = await seen();
        await app.screenshot(`weather-short-${height}`);
        for (const [view, expected] of [[views[0], weather], [views[1], failure]]) {
          const showing = Object.keys(view).filter((p) => view[p].length > 0 && !p.startsWith('.day-icon'));
          assert.deepEqual(showing, expected, JSON.stringify(view));
          for (const [part, boxes] of Object.entries(view)) assert.ok(boxes.every((b) => b.inside), `${part} cut: ${JSON.stringify(boxes)}`);
        }
        // Every forecast card shown has room for its icon.
        assert.ok(views[0]['.day-icon .weather-icon'].every((b) => b.height >= 24), JSON.stringify(views[0]['.day-icon .weather-icon']));
      });
    }
  } finally {
    await app.close();
  }
});
