// The headline ticker in chromium: where the frame puts it, its size, colours and notices, and
// the row on Playwright's fake clock (filling, scrolling, refetching, the step cap).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { settingsFile } from './harness.js';
import { openWall, faults, fakeClock, pause, deferred } from './wall/helpers.js';
import { messagesDe } from '../../src/lib/i18n/messages/de.js';

const settle = () => new Promise((r) => setTimeout(r, 150));
const feed = 'http://127.0.0.1:9/headlines';
const items = (titles) => titles.map((title, i) => ({ title, summary: '', link: `https://news.example/${i}`, published: null, thumbnail: null }));
const wall = (ticker, extra = {}) =>
  settingsFile({ dashboardSeeded: true, widgets: { count: 1, items: [{ id: 'w1', kind: 'clock' }] }, ticker, ...extra });

/** The band's box and look, its notice, and the row: titles in order and how far it moved left. */
function tickerView(page) {
  return page.evaluate(() => {
    const band = document.querySelector('.ticker');
    if (!band) return null;
    const row = band.querySelector('.row');
    const style = getComputedStyle(band);
    const r = band.getBoundingClientRect();
    return {
      top: r.top,
      bottom: r.bottom,
      height: r.height,
      fontSize: style.fontSize,
      background: style.backgroundColor,
      colour: style.color,
      notice: band.querySelector('.notice')?.textContent ?? null,
      noticeSize: band.querySelector('.notice') && getComputedStyle(band.querySelector('.notice')).fontSize,
      titles: row ? [...row.children].map((el) => el.firstChild.textContent) : [],
      widths: row ? [...row.children].map((el) => el.getBoundingClientRect().width) : [],
      width: band.clientWidth,
      shift: band.scrollLeft,
    };
  });
}

const box = (page, selector) => page.$eval(selector, (el) => (({ top, bottom }) => ({ top, bottom }))(el.getBoundingClientRect()));

test('the band above or below the wall, its size and colours, and its notices', async () => {
  const file = wall({ enabled: true, position: 'top', feedUrl: ` ${feed} `, size: 'small', background: '#123456', textColor: '#abc', translateTo: 'ui' }, { language: 'de' });
  let answer = () => items(['', '']);
  const app = await openWall(file, { commands: { fetch_rss: () => answer() } });
  try {
    await app.page.waitForSelector('.ticker .notice');
    let view = await tickerView(app.page);
    // Titles that are all empty: still loading.
    assert.equal(view.notice, messagesDe.ticker.loading);
    assert.deepEqual(app.callsOf('fetch_rss')[0].args, { url: feed, targetLang: 'de', titlesOnly: true });
    assert.deepEqual([view.height, view.fontSize, view.background, view.colour], [28, '13px', 'rgb(18, 52, 86)', 'rgb(170, 187, 204)']);
    assert.equal(view.noticeSize, '11.05px');
    const topbar = await box(app.page, '#zr-topbar');
    const content = await box(app.page, 'main.content');
    assert.ok(topbar.bottom <= view.top + 0.5 && view.bottom <= content.top + 0.5, 'between the top bar and the wall');

    // Moved to the bottom edge: a fresh band that fetches at once.
    answer = () => Promise.reject('Could not load or parse RSS feed from ' + feed);
    const calls = app.callsOf('fetch_rss').length;
    await app.page.evaluate(() => window.__wall.updateTicker({ position: 'bottom', size: 'large' }));
    await app.waitForCalls(() => app.callsOf('fetch_rss').length === calls + 1);
    await app.page.waitForFunction((t) => document.querySelector('.ticker .notice')?.textContent === t, messagesDe.ticker.feedFailed);
    view = await tickerView(app.page);
    const bottom = await box(app.page, '.bottombar');
    const wallBox = await box(app.page, 'main.content');
    assert.ok(wallBox.bottom <= view.top + 0.5 && view.bottom <= bottom.top + 0.5, 'between the wall and the bottom bar');
    assert.deepEqual([view.height, view.fontSize], [56, '24px']);

    await app.page.evaluate(() => window.__wall.updateTicker({ feedUrl: '  ' }));
    await app.page.waitForFunction((t) => document.querySelector('.ticker .notice')?.textContent === t, messagesDe.ticker.noFeed);
    await app.page.evaluate(() => window.__wall.updateTicker({ enabled: false }));
    await app.page.waitForFunction(() => !document.querySelector('.ticker'));
    // The whole section is saved.
    await app.waitForCalls(() => file.doc.ticker?.enabled === false);
    assert.deepEqual(file.doc.ticker, {
      enabled: false, position: 'bottom', feedUrl: '  ', background: '#123456', textColor: '#abc', size: 'large', speed: 80, translateTo: 'ui',
    });
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

const headlines = [
  'Parliament passes the long-debated budget after a night session',
  'Storm warning for the northern coast until Friday evening',
  'Local team wins the cup final in extra time',
  'New tram line opens on the east side of the city',
  'Museum reopens its medieval wing after three years of work',
];

test('the row: filled by measurement, moved at its speed, restarted only when a title changes', async () => {
  const pending = [];
  const app = await openWall(wall({ enabled: true, feedUrl: feed, speed: 80 }), {
    commands: {
      fetch_rss: () => {
        const answer = deferred();
        pending.push(answer);
        return answer.promise;
      },
    },
    clock: fakeClock(),
  });
  try {
    await app.waitForCalls(() => pending.length === 1);
    await app.page.waitForSelector('.ticker');
    await pause(app.page);
    pending[0].resolve(items(headlines));
    await app.page.waitForSelector('.ticker .row');
    await app.page.clock.runFor(200);
    let view = await tickerView(app.page);
    // Just as many titles as cover the band plus the first title.
    const total = view.widths.reduce((a, b) => a + b, 0);
    const enough = view.width + view.widths[0] + 1;
    assert.ok(view.titles.length < headlines.length, 'fewer titles than the feed has');
    assert.deepEqual(view.titles, headlines.slice(0, view.titles.length));
    assert.ok(total >= enough && total - view.widths.at(-1) < enough, `${view.widths} for a band of ${view.width}`);
    await app.page.screenshot({ path: 'test-results/ticker-row.png', clip: { x: 0, y: 700, width: 1280, height: 100 } });
    const start = view.shift;
    await app.page.clock.runFor(2000);
    view = await tickerView(app.page);
    assert.ok(Math.abs(view.shift - start - 160) < 3, `moved ${view.shift - start} px in 2 s at 80 px/s`);

    // A stalled window moves the row by at most 100 ms worth (8 px) on its next frame.
    const before = view.shift;
    await app.page.clock.fastForward(60_000);
    view = await tickerView(app.page);
    assert.ok(view.shift - before > 0 && view.shift - before <= 8.01, `moved ${view.shift - before} px after a minute`);

    // The first title leaves at the left edge and joins the end of the row.
    let guard = 0;
    while ((await tickerView(app.page)).titles[0] === headlines[0] && guard++ < 200) await app.page.clock.runFor(250);
    view = await tickerView(app.page);
    assert.deepEqual(view.titles.slice(0, 2), headlines.slice(1, 3));

    // The five-minute refetch with the same titles keeps the row where it is.
    await app.page.clock.runFor(300_000);
    await app.waitForCalls(() => pending.length === 2);
    const kept = await tickerView(app.page);
    pending[1].resolve(items(headlines));
    await settle();
    await app.page.clock.runFor(16);
    view = await tickerView(app.page);
    assert.deepEqual(view.titles, kept.titles);
    assert.ok(view.shift >= kept.shift, 'the row went on');

    // One changed title restarts the row from the first title.
    await app.page.clock.runFor(300_000);
    await app.waitForCalls(() => pending.length === 3);
    const changed = [...headlines.slice(0, 4), 'Museum reopens its medieval wing'];
    pending[2].resolve(items(changed));
    await settle();
    await app.page.clock.runFor(100);
    view = await tickerView(app.page);
    assert.equal(view.titles[0], changed[0]);
    assert.ok(view.shift < 9, `restarted at ${view.shift}`);
  } finally {
    await app.close();
  }
});

test('two short titles show once each; an answer for an address no longer set is dropped', async () => {
  const pending = [];
  const app = await openWall(wall({ enabled: true, feedUrl: 'http://127.0.0.1:9/old' }), {
    commands: {
      fetch_rss: (args) => {
        const answer = deferred();
        pending.push({ args, answer });
        return answer.promise;
      },
    },
  });
  try {
    await app.waitForCalls(() => pending.length === 1);
    await app.page.evaluate(() => window.__wall.updateTicker({ feedUrl: 'http://127.0.0.1:9/new' }));
    await app.waitForCalls(() => pending.length === 2);
    pending[1].answer.resolve(items(['Short one', 'Short two']));
    await app.page.waitForSelector('.ticker .row');
    pending[0].answer.resolve(items(['Old feed title', 'Another old one', 'And a third']));
    await settle();
    await new Promise((r) => setTimeout(r, 500));
    const view = await tickerView(app.page);
    assert.deepEqual(view.titles.slice().sort(), ['Short one', 'Short two']);
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});
