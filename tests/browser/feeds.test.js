// The RSS and news widgets in chromium, their feeds answered by the bridge double and their
// pictures served from 127.0.0.1; timers run on Playwright's fake clock.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { settingsFile } from './harness.js';
import { openWall, faults, fakeClock, pause, deferred } from './wall/helpers.js';
import { makePictures, mediaServer } from '../support/media.js';
import { builtInNewsFeeds } from '../../src/lib/widgetModel/builtInNewsFeeds.js';

let pictures;
let server;
before(async () => {
  pictures = await makePictures();
  server = await mediaServer(pictures.dir);
});
after(async () => {
  await server?.stop();
  pictures?.remove();
});

const story = (n, extra = {}) => ({
  title: `Story ${n}`,
  summary: `Lead of story ${n}.`,
  link: `https://news.example/${n}`,
  published: '2024-05-01T14:05:00+00:00',
  thumbnail: server.url(n % 2 ? '/picture-a.png' : '/picture-b.png'),
  ...extra,
});
const stories = (count, extra) => Array.from({ length: count }, (_, i) => story(i + 1, extra));

const rss = (id, url, extra = {}) => ({ id, kind: 'rss', url, ...extra });
const wall = (items, extra = {}) => settingsFile({ dashboardSeeded: true, widgets: { count: items.length, items }, ...extra });
const feedCalls = (app, url) => app.callsOf('fetch_rss').filter((c) => !url || c.args.url === url);
const inWidget = (id, selector = '') => `[data-widget="${id}"] ${selector}`;

/** What an RSS widget shows: its status, the counter, the title, the dots and the boxes of its card. */
function rssView(page, id) {
  return page.$eval(inWidget(id), (root) => {
    const box = (el) => {
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height, right: r.right, bottom: r.bottom };
    };
    const dots = [...root.querySelectorAll('.dot')];
    const text = root.querySelector('.text');
    return {
      status: root.dataset.status,
      state: root.querySelector('.panel-state')?.innerText.replace(/\s+/g, ' ').trim() ?? null,
      counter: root.querySelector('.counter')?.textContent ?? null,
      title: root.querySelector('.title')?.textContent.trim() ?? null,
      titleHtml: root.querySelector('.title')?.innerHTML ?? null,
      summary: root.querySelector('.summary')?.textContent ?? null,
      dots: dots.length,
      activeDot: dots.findIndex((d) => d.classList.contains('active')),
      dotLabels: dots.map((d) => d.getAttribute('aria-label')),
      card: box(root.querySelector('.story')),
      picture: box(root.querySelector('.picture')),
      pictureAlt: root.querySelector('.picture')?.getAttribute('alt') ?? null,
      pictureFit: root.querySelector('.picture') && getComputedStyle(root.querySelector('.picture')).objectFit,
      text: box(text),
      meta: box(root.querySelector('.meta')),
      lastLine: box(root.querySelector('.summary') ?? root.querySelector('.title')),
      textColour: text && getComputedStyle(text).color,
      band: text && getComputedStyle(text).backgroundImage,
      titleColour: root.querySelector('.title') && getComputedStyle(root.querySelector('.title a') ?? root.querySelector('.title')).color,
    };
  });
}

const near = (a, b, what, tolerance = 1.5) => assert.ok(Math.abs(a - b) <= tolerance, `${what}: ${a} vs ${b}`);

test('RSS display states and picture placements', async () => {
  const held = deferred();
  const feeds = {
    'http://127.0.0.1:9/loading': () => held.promise,
    'http://127.0.0.1:9/broken': () => Promise.reject('Could not load or parse RSS feed from http://127.0.0.1:9/broken'),
    'http://127.0.0.1:9/empty': () => [],
    'http://127.0.0.1:9/plain': () => [story(1, { thumbnail: null })],
    'http://127.0.0.1:9/unsafe': () => [
      story(1, {
        title: '<img src=x onerror="window.__owned=1">Bold & <b>co</b>',
        summary: '<p>First <b>part</b></p> and the rest <script>window.__owned=2</script> at < 5 € and 3 > 2 tail <unclosed tag',
        thumbnail: 'javascript:window.__owned=3',
        link: 'javascript:window.__owned=4',
      }),
    ],
  };
  const placements = ['top', 'left', 'right', 'background', 'none'];
  const items = [
    rss('w1', ''),
    rss('w2', 'http://127.0.0.1:9/loading'),
    rss('w3', 'http://127.0.0.1:9/broken'),
    rss('w4', 'http://127.0.0.1:9/empty'),
    ...placements.map((p, i) => rss(`p${i}`, `http://127.0.0.1:9/${p}`, { pictureLocation: p })),
    rss('w5', 'http://127.0.0.1:9/plain'),
    rss('w6', 'http://127.0.0.1:9/unsafe', { pictureLocation: 'top' }),
  ];
  const app = await openWall(wall(items), {
    commands: { fetch_rss: ({ url }) => (feeds[url] ?? (() => [story(1)]))() },
    viewport: { width: 1600, height: 1000 },
  });
  try {
    await app.page.waitForFunction((n) => document.querySelectorAll('.rss-widget').length === n, items.length);
    await app.page.waitForFunction(() => [...document.querySelectorAll('.rss-widget .picture')].every((img) => img.complete));
    const states = [
      ['w1', 'No RSS feed configured Open the Configuration drawer to enter an RSS feed address.'],
      ['w2', 'Loading RSS feed…'],
      ['w3', 'Failed to load RSS feed Could not load or parse RSS feed from http://127.0.0.1:9/broken Retry'],
      ['w4', 'Failed to load RSS feed No articles found in feed. Retry'],
    ];
    for (const [id, text] of states) assert.equal((await rssView(app.page, id)).state, text, id);
    assert.equal(feedCalls(app).some((c) => c.args.url === ''), false, 'no fetch without an address');
    assert.deepEqual(feedCalls(app, 'http://127.0.0.1:9/top')[0].args, { url: 'http://127.0.0.1:9/top', targetLang: null, titlesOnly: false });

    // Retry fetches again.
    const before = feedCalls(app, 'http://127.0.0.1:9/broken').length;
    await app.page.click(inWidget('w3', 'button'));
    await app.waitForCalls(() => feedCalls(app, 'http://127.0.0.1:9/broken').length === before + 1);

    const [top, left, right, background, none] = await Promise.all(placements.map((_, i) => rssView(app.page, `p${i}`)));
    // Top: over the text, full width, 46 % of the card's height.
    near(top.picture.width, top.card.width, 'top width');
    near(top.picture.height, top.card.height * 0.46, 'top height');
    near(top.picture.y, top.card.y, 'top edge');
    assert.ok(top.text.y >= top.picture.bottom - 1, 'text below the picture');
    // Left and right: beside the text, 42 % of the width, full height; text centred in the rest.
    for (const [view, side] of [[left, 'left'], [right, 'right']]) {
      near(view.picture.width, view.card.width * 0.42, `${side} width`);
      near(view.picture.height, view.card.height, `${side} height`);
      near(view.meta.y - view.text.y, view.text.bottom - view.lastLine.bottom, `${side} centred`, 3);
    }
    near(left.picture.x, left.card.x, 'left edge');
    assert.ok(left.text.x >= left.picture.right - 1, 'text right of the picture');
    near(right.picture.right, right.card.right, 'right edge');
    assert.ok(right.text.right <= right.picture.x + 1, 'text left of the picture');
    // Background: the picture fills the card; the text sits at its bottom, white, at most 70 %.
    assert.deepEqual(background.picture, background.card);
    near(background.text.bottom, background.card.bottom, 'text at the bottom');
    assert.ok(background.text.height <= background.card.height * 0.7 + 1, 'text at most 70 %');
    assert.deepEqual([background.textColour, background.titleColour], ['rgb(255, 255, 255)', 'rgb(255, 255, 255)']);
    assert.match(background.band, /gradient/);
    // None: no picture, text centred in the card.
    assert.equal(none.picture, null);
    near(none.meta.y - none.card.y, none.card.bottom - none.lastLine.bottom, 'none centred', 3);
    for (const view of [top, left, right, background]) {
      assert.equal(view.pictureAlt, '');
      assert.equal(view.pictureFit, 'cover');
    }
    // Without a picture the background placement keeps its bottom band, in the theme's text colour.
    const plain = await rssView(app.page, 'w5');
    assert.equal(plain.picture, null);
    near(plain.text.bottom, plain.card.bottom, 'text without a picture at the bottom');
    assert.ok(plain.text.height <= plain.card.height * 0.7 + 1, 'text without a picture at most 70 %');
    assert.ok(plain.meta.y - plain.card.y > plain.card.bottom - plain.lastLine.bottom + 10, 'not centred');
    assert.notEqual(plain.textColour, 'rgb(255, 255, 255)');
    assert.equal(plain.band, 'none', 'no dark band under text in the theme colour');
    assert.equal(top.counter, '1 / 1');
    assert.equal(top.dots, 1);

    // Feed texts stay text; a picture or link that is no web address is not used.
    const unsafe = await rssView(app.page, 'w6');
    assert.equal(unsafe.title, '<img src=x onerror="window.__owned=1">Bold & <b>co</b>');
    assert.ok(!unsafe.titleHtml.includes('<a'), 'no link for a javascript: address');
    assert.equal(unsafe.summary, 'First part and the rest window.__owned=2 at < 5 € and 3 > 2 tail ');
    assert.equal(unsafe.picture, null);
    assert.equal(await app.page.evaluate(() => window.__owned ?? null), null);

    held.resolve([story(1)]);
    await app.page.waitForFunction(() => document.querySelector('[data-widget="w2"] .story'));
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await app.screenshot('rss-placements-dark');
    await app.page.evaluate(() => window.__wall.toggleMode());
    await app.page.waitForFunction(() => document.documentElement.dataset.mode === 'light');
    assert.equal((await rssView(app.page, 'p3')).titleColour, 'rgb(255, 255, 255)', 'white on the picture in light mode too');
    await app.screenshot('rss-placements-light');
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('RSS slideshow: one story stays, two step every max(2, interval) seconds', async () => {
  const items = [
    rss('w1', 'http://127.0.0.1:9/one', { intervalSeconds: 8 }),
    rss('w2', 'http://127.0.0.1:9/two', { intervalSeconds: 1 }),
    rss('w3', 'http://127.0.0.1:9/zero'),
    rss('w4', 'http://127.0.0.1:9/ages', { intervalSeconds: 1e9 }),
  ];
  // The feeds answer once the clock stands still, so that every slideshow starts at that moment.
  const held = deferred();
  const app = await openWall(wall(items), {
    commands: { fetch_rss: async ({ url }) => (await held.promise, url.endsWith('/one') ? stories(1) : stories(2)) },
    clock: fakeClock(),
  });
  try {
    await app.waitForCalls(() => feedCalls(app).length === 4);
    // A stored 0 reads as 8 seconds; set at run time it is held to the 2-second floor.
    await app.page.evaluate(() => window.__wall.updateWidget('w3', { intervalSeconds: 0 }));
    await pause(app.page);
    held.resolve();
    await app.page.waitForFunction(() => document.querySelectorAll('.rss-widget .counter').length === 4);
    const counters = async () => Promise.all(['w1', 'w2', 'w3', 'w4'].map(async (id) => (await rssView(app.page, id)).counter));
    assert.deepEqual(await counters(), ['1 / 1', '1 / 2', '1 / 2', '1 / 2']);
    await app.page.clock.runFor(1900);
    assert.deepEqual(await counters(), ['1 / 1', '1 / 2', '1 / 2', '1 / 2']);
    await app.page.clock.runFor(200);
    assert.deepEqual(await counters(), ['1 / 1', '2 / 2', '2 / 2', '1 / 2']);
    await app.page.clock.runFor(20_000);
    // One story never steps; a period longer than a timer holds waits instead of spinning.
    assert.equal((await rssView(app.page, 'w1')).counter, '1 / 1');
    assert.equal((await rssView(app.page, 'w1')).activeDot, 0);
    assert.equal((await rssView(app.page, 'w4')).counter, '1 / 2');
    assert.equal(feedCalls(app, 'http://127.0.0.1:9/ages').length, 1);
  } finally {
    await app.close();
  }
});

test('RSS refetch: on the wrap without automatic reload, on the reload period with it', async (t) => {
  const cases = [
    ['a reload period of 1 minute', { htmlReloadMinutes: 1 }, 1],
    ['no reload period', { htmlReloadMinutes: 0 }, 15],
    ['a failed configuration', () => Promise.reject('dashboard.cfg unreadable'), 15],
  ];
  for (const [name, config, minutes] of cases) {
    await t.test(name, async () => {
      const items = [
        rss('w1', 'http://127.0.0.1:9/wrap', { intervalSeconds: 2 }),
        rss('w2', 'http://127.0.0.1:9/timed', { intervalSeconds: 2, autoReload: true }),
      ];
      const app = await openWall(wall(items), {
        commands: { fetch_rss: () => stories(2), get_dashboard_config: config },
        clock: fakeClock(),
      });
      const count = async (url) => (await app.settled(), feedCalls(app, url).length);
      try {
        await app.page.waitForFunction(() => document.querySelectorAll('.rss-widget .counter').length === 2);
        await pause(app.page);
        // Find the moment of a step to the second story; the wrap comes 2 seconds later.
        for (const counter of ['1 / 2', '2 / 2']) {
          while ((await rssView(app.page, 'w1')).counter !== counter) await app.page.clock.runFor(100);
        }
        const wrap = await count('http://127.0.0.1:9/wrap');
        const timed = await count('http://127.0.0.1:9/timed');
        await app.page.clock.runFor(1850);
        assert.equal(await count('http://127.0.0.1:9/wrap'), wrap);
        await app.page.clock.runFor(200);
        // Wrapped to the first story: the quiet refetch leaves the status and the counter alone.
        assert.equal(await count('http://127.0.0.1:9/wrap'), wrap + 1);
        assert.equal(await count('http://127.0.0.1:9/timed'), timed);
        const view = await rssView(app.page, 'w1');
        assert.deepEqual([view.status, view.counter], ['ready', '1 / 2']);
        // The timed reload: once in the minute around the end of its period, counted from the
        // start (a few seconds before the clock was stopped).
        await app.page.clock.runFor(minutes * 60_000 - 30_000);
        assert.equal(await count('http://127.0.0.1:9/timed'), timed);
        await app.page.clock.runFor(60_000);
        assert.equal(await count('http://127.0.0.1:9/timed'), timed + 1);
      } finally {
        await app.close();
      }
    });
  }
});

test('RSS with 14 stories: ten dots, the 12th story lights the 2nd; the buttons step around', async () => {
  const app = await openWall(wall([rss('w1', 'http://127.0.0.1:9/many')]), { commands: { fetch_rss: () => stories(14) } });
  try {
    await app.page.waitForSelector(inWidget('w1', '.counter'));
    let view = await rssView(app.page, 'w1');
    assert.equal(view.dots, 10);
    assert.deepEqual(view.dotLabels, Array.from({ length: 10 }, (_, i) => `Article ${i + 1}`));
    await app.page.click(inWidget('w1', '[aria-label="Previous"]'));
    assert.equal((await rssView(app.page, 'w1')).counter, '14 / 14');
    for (let i = 0; i < 12; i++) await app.page.click(inWidget('w1', '[aria-label="Next"]'));
    view = await rssView(app.page, 'w1');
    assert.deepEqual([view.counter, view.title, view.activeDot], ['12 / 14', 'Story 12', 1]);
    await app.page.click(inWidget('w1', '[aria-label="Article 5"]'));
    view = await rssView(app.page, 'w1');
    assert.deepEqual([view.counter, view.activeDot], ['5 / 14', 4]);
    // A story opens in the system browser; the page stays where it is.
    const at = app.page.url();
    await app.page.click(inWidget('w1', '.title a'));
    await app.waitForCalls(() => app.callsOf('open_url').length === 1);
    assert.deepEqual(app.callsOf('open_url')[0].args, { url: 'https://news.example/5' });
    assert.equal(app.page.url(), at);
  } finally {
    await app.close();
  }
});

test('RSS answers for an address no longer shown are dropped, the quiet refetch too', async () => {
  const pending = [];
  const app = await openWall(wall([rss('w1', 'http://127.0.0.1:9/old', { intervalSeconds: 2 })]), {
    commands: {
      fetch_rss: (args) => {
        const answer = deferred();
        pending.push({ args, answer });
        return answer.promise;
      },
    },
    clock: fakeClock(),
  });
  const answer = (i, list) => pending[i].answer.resolve(list);
  try {
    // A change of address while the first fetch runs: only the new feed is shown.
    await app.waitForCalls(() => pending.length === 1);
    await app.page.evaluate(() => window.__wall.updateWidget('w1', { url: 'http://127.0.0.1:9/new' }));
    await app.waitForCalls(() => pending.length === 2);
    assert.equal(pending[1].args.url, 'http://127.0.0.1:9/new');
    answer(1, stories(2, { title: 'New story' }));
    answer(0, stories(3, { title: 'Old story' }));
    await app.page.waitForSelector(inWidget('w1', '.counter'));
    await app.settled();
    let view = await rssView(app.page, 'w1');
    assert.deepEqual([view.title, view.counter], ['New story', '1 / 2']);

    // The slideshow wraps and refetches quietly; the address changes back before that answer
    // comes: it belongs to the feed no longer shown and is dropped.
    await pause(app.page);
    await app.page.clock.runFor(4000);
    await app.waitForCalls(() => pending.length === 3);
    assert.equal(pending[2].args.url, 'http://127.0.0.1:9/new');
    await app.page.evaluate(() => window.__wall.updateWidget('w1', { url: 'http://127.0.0.1:9/old' }));
    await app.waitForCalls(() => pending.length === 4);
    answer(3, stories(2, { title: 'Old again' }));
    await app.page.waitForFunction(() => document.querySelector('[data-widget="w1"] .title')?.textContent.trim() === 'Old again');
    answer(2, stories(5, { title: 'Late new story' }));
    await app.waitForCalls(() => app.callsOf('fetch_rss')[2].reply);
    await app.settled();
    view = await rssView(app.page, 'w1');
    assert.deepEqual([view.title, view.counter], ['Old again', '1 / 2']);
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('RSS and news: each press of the reload button fetches exactly once', async () => {
  const items = [rss('w1', 'http://127.0.0.1:9/feed'), { id: 'w2', kind: 'news', newsUrls: 'http://127.0.0.1:9/news' }];
  const app = await openWall(wall(items), {
    commands: { fetch_rss: () => stories(2), fetch_news: () => ({ items: [], failed: [] }) },
  });
  try {
    await app.page.waitForSelector(inWidget('w1', '.counter'));
    await app.page.waitForSelector(inWidget('w2', '.panel-state'));
    const counts = () => [app.callsOf('fetch_rss').length, app.callsOf('fetch_news').length];
    assert.deepEqual(counts(), [1, 1]);
    for (let n = 1; n <= 3; n++) {
      await app.page.locator('.dv-tab', { hasText: 'RSS 1' }).locator('[aria-label="Reload"]').click();
      await app.page.locator('.dv-tab', { hasText: 'News 2' }).locator('[aria-label="Reload"]').click();
      await app.waitForCalls(() => counts()[0] === 1 + n && counts()[1] === 1 + n);
    }
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(counts(), [4, 4]);
  } finally {
    await app.close();
  }
});

const newsItem = (n) => ({
  title: `Headline ${n}`,
  headline: `The lead of headline ${n}, in one sentence.`,
  formattedDate: '2024-05-01 14:05',
  url: `https://news.example/story/${n}`,
});
const digest = (count, failed = []) => ({ items: Array.from({ length: count }, (_, i) => newsItem(i + 1)), failed });

test('news: loading, failure with retry, no stories, the list, and what each widget asks for', async () => {
  const held = deferred();
  const answers = {
    'http://127.0.0.1:9/slow': () => held.promise,
    'http://127.0.0.1:9/down': () => Promise.reject('no feed could be read: http://127.0.0.1:9/down'),
    'http://127.0.0.1:9/quiet': () => digest(0),
    // The AI's rewritten texts are plain text: shown as written, never read as markup.
    'http://127.0.0.1:9/markup': () => ({
      items: [{ ...newsItem(1), title: '<b>Preis</b> < 5 Euro', headline: '<img src=x onerror="window.__owned=1">Zinsen > 3 &amp; mehr' }],
      failed: [],
    }),
  };
  const items = [
    { id: 'w1', kind: 'news', newsUrls: 'http://127.0.0.1:9/slow' },
    { id: 'w2', kind: 'news', newsUrls: 'http://127.0.0.1:9/down' },
    { id: 'w3', kind: 'news', newsUrls: 'http://127.0.0.1:9/quiet' },
    { id: 'w4', kind: 'news', newsUrls: '', newsCount: 35.4, translateTo: 'de' },
    { id: 'w5', kind: 'news', newsUrls: 'http://127.0.0.1:9/markup' },
  ];
  const app = await openWall(wall(items), {
    commands: { fetch_news: ({ urls }) => (answers[urls] ?? (() => digest(3)))() },
  });
  const text = (id) => app.page.$eval(inWidget(id), (el) => el.innerText.replace(/\s+/g, ' ').trim());
  try {
    await app.page.waitForSelector(inWidget('w4', '.card'));
    await app.page.waitForSelector(inWidget('w2', '.failure'));
    assert.equal(await text('w1'), 'Loading news, summarised with AI…');
    assert.equal(await text('w2'), 'No news feed could be read no feed could be read: http://127.0.0.1:9/down Retry');
    assert.equal(await app.page.$eval(inWidget('w2', '.failure .title'), (el) => getComputedStyle(el).color), 'rgb(239, 68, 68)');
    await app.page.waitForFunction(() => document.querySelector('[data-widget="w3"]').innerText.includes('No news found.'));
    // An empty address list reads the two built-in feeds; the count (a whole number, as the core
    // takes it) and the language go along.
    const asked = app.callsOf('fetch_news').find((c) => c.args.urls === builtInNewsFeeds);
    assert.deepEqual(asked?.args, { urls: builtInNewsFeeds, count: 35, targetLang: 'de' });
    const cards = await app.page.$$eval(inWidget('w4', '.card'), (els) => els.map((el) => el.innerText.split('\n').map((l) => l.trim())));
    assert.deepEqual(cards[0], ['Headline 1', 'The lead of headline 1, in one sentence.', '2024-05-01 14:05 https://news.example/story/1']);
    await app.page.waitForSelector(inWidget('w5', '.card'));
    const html = (part) => app.page.$eval(inWidget('w5', `.card ${part}`), (el) => el.innerHTML);
    const [title, headline] = [await html('.title'), await html('.headline')];
    assert.deepEqual([title, headline], ['&lt;b&gt;Preis&lt;/b&gt; &lt; 5 Euro', '&lt;img src=x onerror="window.__owned=1"&gt;Zinsen &gt; 3 &amp;amp; mehr']);
    assert.equal(await app.page.evaluate(() => window.__owned ?? null), null);

    const retries = app.callsOf('fetch_news').length;
    await app.page.click(inWidget('w2', 'button'));
    await app.waitForCalls(() => app.callsOf('fetch_news').length === retries + 1);

    // A refresh keeps the list on screen while it runs.
    const slowAgain = deferred();
    answers['http://127.0.0.1:9/slow'] = () => slowAgain.promise;
    held.resolve(digest(2));
    await app.page.waitForSelector(inWidget('w1', '.card'));
    const refreshes = app.callsOf('fetch_news').length;
    await app.page.locator('.dv-tab', { hasText: 'News 1' }).locator('[aria-label="Reload"]').click();
    await app.waitForCalls(() => app.callsOf('fetch_news').length === refreshes + 1);
    await app.settled();
    assert.equal((await app.page.$$(inWidget('w1', '.card'))).length, 2);
    slowAgain.resolve(digest(4));
    await app.page.waitForFunction(() => document.querySelectorAll('[data-widget="w1"] .card').length === 4);

    await app.page.click(inWidget('w4', '.card'));
    await app.waitForCalls(() => app.callsOf('open_url').length === 1);
    assert.deepEqual(app.callsOf('open_url')[0].args, { url: 'https://news.example/story/1' });
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await app.screenshot('news-states-dark');
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('news: failed feeds are reported once per set, again after a clean answer', async () => {
  const failing = ['http://www.bbc.test/rss', 'feeds.dw.test/world', 'not a url ::'];
  const first = deferred();
  const answers = [
    () => first.promise,
    () => digest(3, failing),
    () => digest(3),
    () => digest(3, failing),
    () => digest(3, ['https://www.bbc.test/rss']),
  ];
  const app = await openWall(wall([{ id: 'w1', kind: 'news', newsUrls: 'http://127.0.0.1:9/a; http://127.0.0.1:9/b' }]), {
    commands: { fetch_news: () => answers.shift()() },
    init: () => {
      window.__toasts = [];
      new MutationObserver((records) => {
        for (const r of records)
          for (const n of r.addedNodes) if (n.classList?.contains('toast')) window.__toasts.push([n.className, n.textContent.trim()]);
      }).observe(document, { subtree: true, childList: true });
    },
    clock: fakeClock(),
  });
  const toasts = () => app.page.evaluate(() => window.__toasts.map(([, text]) => text));
  try {
    await app.waitForCalls(() => app.callsOf('fetch_news').length === 1);
    await app.page.waitForSelector('.dv-tab');
    await pause(app.page);
    first.resolve(digest(3, failing));
    await app.page.waitForSelector('.toast');
    const reported = 'Feed could not be read: bbc.test, feeds.dw.test, not a url ::';
    assert.deepEqual(await toasts(), [reported]);
    assert.match(await app.page.evaluate(() => window.__toasts[0][0]), /\berror\b/);
    // Shown for 6 seconds, then faded out.
    await app.page.clock.runFor(5900);
    assert.equal((await app.page.$$('.toast')).length, 1);
    await app.page.clock.runFor(500);
    await app.page.waitForFunction(() => !document.querySelector('.toast'), null, { timeout: 3000 });
    const expected = [[reported], [reported], [reported, reported], [reported, reported, 'Feed could not be read: bbc.test']];
    for (const want of expected) {
      const calls = app.callsOf('fetch_news').length;
      await app.page.locator('.dv-tab', { hasText: 'News 1' }).locator('[aria-label="Reload"]').click();
      await app.waitForCalls(() => app.callsOf('fetch_news').length === calls + 1 && app.calls.at(-1).reply);
      await app.settled();
      assert.deepEqual(await toasts(), want);
    }
  } finally {
    await app.close();
  }
});

test('news auto-scroll: a pixel per 60 ms, back to the top at the end, a 3-second pause; a short list stays', async () => {
  const items = [
    { id: 'w1', kind: 'news', newsUrls: 'http://127.0.0.1:9/long', autoScroll: true },
    { id: 'w2', kind: 'news', newsUrls: 'http://127.0.0.1:9/short', autoScroll: true },
  ];
  const held = deferred();
  const app = await openWall(wall(items), {
    commands: { fetch_news: async ({ urls }) => (await held.promise, digest(urls.endsWith('/long') ? 30 : 1)) },
    clock: fakeClock(),
  });
  const scrollTop = (id) => app.page.$eval(inWidget(id, '.list'), (el) => el.scrollTop);
  try {
    await app.waitForCalls(() => app.callsOf('fetch_news').length === 2);
    await app.page.waitForSelector('.dv-tab');
    await pause(app.page);
    held.resolve();
    await app.page.waitForSelector(inWidget('w1', '.card'));
    await app.page.waitForSelector(inWidget('w2', '.card'));
    await app.page.clock.runFor(600);
    assert.equal(await scrollTop('w1'), 10);
    // One pixel short of the end: the next tick jumps back to the top, then 50 ticks pass.
    await app.page.$eval(inWidget('w1', '.list'), (el) => (el.scrollTop = el.scrollHeight - el.clientHeight - 1));
    assert.ok((await scrollTop('w1')) > 100);
    await app.page.clock.runFor(60);
    assert.equal(await scrollTop('w1'), 0);
    await app.page.clock.runFor(50 * 60);
    assert.equal(await scrollTop('w1'), 0);
    await app.page.clock.runFor(60);
    assert.equal(await scrollTop('w1'), 1);
    assert.equal(await scrollTop('w2'), 0);
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await app.screenshot('news-scrolling');
  } finally {
    await app.close();
  }
});

test('RSS without automatic reload fetches a failed or one-story feed again on the reload period', async () => {
  const answers = {
    'http://127.0.0.1:9/down': [() => Promise.reject('Could not load or parse RSS feed from http://127.0.0.1:9/down'), () => stories(2)],
    'http://127.0.0.1:9/empty': [() => [], () => stories(1)],
    'http://127.0.0.1:9/one': [() => stories(1), () => stories(3)],
  };
  const urls = Object.keys(answers);
  const app = await openWall(wall(urls.map((url, i) => rss(`w${i + 1}`, url, { intervalSeconds: 1e6 }))), {
    commands: {
      fetch_rss: ({ url }) => (answers[url].length > 1 ? answers[url].shift() : answers[url][0])(),
      get_dashboard_config: { htmlReloadMinutes: 2 },
    },
    clock: fakeClock(),
  });
  const counts = async () => (await app.settled(), urls.map((url) => feedCalls(app, url).length));
  try {
    await app.waitForCalls(() => urls.every((url) => feedCalls(app, url).length === 1));
    await app.page.waitForFunction(() => document.querySelectorAll('[data-status="error"]').length === 2);
    await app.page.waitForSelector(inWidget('w3', '.counter'));
    await pause(app.page);
    await app.page.clock.runFor(2 * 60_000 - 5_000);
    assert.deepEqual(await counts(), [1, 1, 1]);
    await app.page.clock.runFor(10_000);
    assert.deepEqual(await counts(), [2, 2, 2]);
    // The failed feed came back, the empty one has its story, the single story became three.
    await app.page.waitForFunction(() => document.querySelectorAll('.rss-widget .counter').length === 3);
    assert.deepEqual(await Promise.all(['w1', 'w2', 'w3'].map(async (id) => (await rssView(app.page, id)).counter)), ['1 / 2', '1 / 1', '1 / 3']);
    // A feed that now steps through its stories waits for its wrap; a single story keeps the period.
    await app.page.clock.runFor(2 * 60_000);
    assert.deepEqual(await counts(), [2, 3, 2]);
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('weather, news and RSS failures say what failed in the interface language and the core text below it, smaller, with Retry', async () => {
  const rows = [
    // widget, what the core answered, the English and the German text shown
    [{ id: 'w1', kind: 'weather', city: 'Bern' }, 'error sending request for url (http://127.0.0.1:9/v1/search): Could not resolve host: x',
      'The weather could not be loaded The weather service could not be reached.',
      'Das Wetter konnte nicht geladen werden Der Wetterdienst ist nicht erreichbar.'],
    [{ id: 'w2', kind: 'weather', city: 'Garbled' }, 'The weather service answered something unreadable (forecast)',
      'The weather could not be loaded The weather service answered something unreadable.',
      'Das Wetter konnte nicht geladen werden Der Wetterdienst hat etwas Unlesbares geantwortet.'],
    [{ id: 'w3', kind: 'weather', city: 'Nowhere' }, 'No results found',
      'The weather could not be loaded The weather service knows no place of this name.',
      'Das Wetter konnte nicht geladen werden Der Wetterdienst kennt keinen Ort dieses Namens.'],
    [{ id: 'w4', kind: 'weather', city: 'Broken' }, 'HTTP status 500 Internal Server Error for url (http://127.0.0.1:9/v1/forecast?latitude=1)',
      'The weather could not be loaded The weather service answered with HTTP status 500.',
      'Das Wetter konnte nicht geladen werden Der Wetterdienst hat mit HTTP-Status 500 geantwortet.'],
    [{ id: 'w5', kind: 'weather', city: 'Odd' }, 'fetch_weather: task panicked: out of memory',
      'The weather could not be loaded', 'Das Wetter konnte nicht geladen werden'],
    [{ id: 'w6', kind: 'news', newsUrls: 'http://127.0.0.1:9/down' }, 'no feed could be read: http://127.0.0.1:9/down',
      'No news feed could be read', 'Kein Newsfeed konnte gelesen werden'],
    [rss('w7', 'http://127.0.0.1:9/broken'), 'Could not load or parse RSS feed from http://127.0.0.1:9/broken',
      'Failed to load RSS feed', 'RSS-Feed konnte nicht geladen werden'],
    [rss('w8', 'http://127.0.0.1:9/empty'), null,
      'Failed to load RSS feed No articles found in feed.', 'RSS-Feed konnte nicht geladen werden Keine Artikel im Feed gefunden.'],
  ];
  const answer = (key) => {
    const [, text] = rows.find(([w]) => [w.city, w.newsUrls, w.url].includes(key));
    return text === null ? [] : Promise.reject(text);
  };
  const app = await openWall(wall(rows.map(([w]) => w)), {
    commands: {
      fetch_weather: ({ city }) => answer(city),
      fetch_news: ({ urls }) => answer(urls),
      fetch_rss: ({ url }) => answer(url),
    },
    viewport: { width: 1500, height: 900 },
  });
  // Each failure's text, the size and colour of its headline and of the core's text, and
  // whether all of it lies inside its panel.
  const shown = () =>
    app.page.$$eval('[data-widget]', (roots) =>
      roots.sort((a, b) => a.dataset.widget.localeCompare(b.dataset.widget)).map((root) => {
        const failure = root.querySelector('.failure');
        const style = (selector) => failure.querySelector(selector) && getComputedStyle(failure.querySelector(selector));
        const panel = root.getBoundingClientRect();
        return {
          text: failure.innerText.replace(/\s+/g, ' ').trim(),
          title: [style('.title').color, parseFloat(style('.title').fontSize)],
          detail: failure.querySelector('.detail') && [style('.detail').color, parseFloat(style('.detail').fontSize), failure.querySelector('.detail').textContent],
          inside: [...failure.children].every((el) => {
            const r = el.getBoundingClientRect();
            return r.top >= panel.top && r.bottom <= panel.bottom && r.left >= panel.left && r.right <= panel.right;
          }),
        };
      }),
    );
  const calls = () => ['fetch_weather', 'fetch_news', 'fetch_rss'].map((cmd) => app.callsOf(cmd).length);
  try {
    await app.page.waitForFunction((n) => document.querySelectorAll('.failure').length === n, rows.length);
    const english = rows.map(([, text, en]) => ({
      text: [en, text, 'Retry'].filter(Boolean).join(' '),
      title: ['rgb(239, 68, 68)', 14.4],
      detail: text && ['rgb(239, 68, 68)', 11.2, text],
      inside: true,
    }));
    assert.deepEqual(await shown(), english);
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await app.screenshot('failures-en');
    // Retry asks again, once per press.
    const before = calls();
    for (const [w] of rows) await app.page.click(inWidget(w.id, '.failure button'));
    await app.waitForCalls(() => calls().join() === [before[0] + 5, before[1] + 1, before[2] + 2].join());
    await app.page.waitForFunction((n) => document.querySelectorAll('.failure').length === n, rows.length);
    await app.page.evaluate(() => window.__drawers.setLocale('de'));
    await app.page.waitForFunction(() => document.querySelector('[data-widget="w6"] .failure')?.innerText.includes('Kein'));
    assert.deepEqual((await shown()).map((s) => s.text), rows.map(([, text, , de]) => [de, text, 'Erneut versuchen'].filter(Boolean).join(' ')));
    await app.screenshot('failures-de');
    assert.equal(faults(app).filter((f) => !/^(weather|news|rss) w\d/.test(f)).length, 0, faults(app).join('\n'));
  } finally {
    await app.close();
  }
});
