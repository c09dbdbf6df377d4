// The headline ticker in chromium: where the frame puts it, its size, colours and notices, and
// the row (its cycle, its offset at a speed, the order as titles leave, a hidden window,
// refetching on Playwright's fake clock). The engine runs the row: a test seeks its animation.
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

/** The band's box and look, its notice, and the row: the cycle's titles in order and how far it moved left. */
function tickerView(page) {
  return page.evaluate(() => {
    const band = document.querySelector('.ticker');
    if (!band) return null;
    const row = band.querySelector('.row');
    const style = getComputedStyle(band);
    const r = band.getBoundingClientRect();
    const items = row ? [...row.querySelectorAll('.cycle:first-child .item')] : [];
    return {
      top: r.top,
      bottom: r.bottom,
      height: r.height,
      fontSize: style.fontSize,
      background: style.backgroundColor,
      colour: style.color,
      notice: band.querySelector('.notice')?.textContent ?? null,
      noticeSize: band.querySelector('.notice') && getComputedStyle(band.querySelector('.notice')).fontSize,
      titles: items.map((el) => el.firstChild.textContent),
      widths: items.map((el) => el.getBoundingClientRect().width),
      cycle: row ? row.firstElementChild.getBoundingClientRect().width : 0,
      width: band.clientWidth,
      shift: row ? 0 - new DOMMatrix(getComputedStyle(row).transform).m41 : 0,
    };
  });
}

/**
 * Holds the row's animation `ms` after its start (at the current one with no `ms`) and tells
 * the shift, the animation's pace and the titles seen in the band from left to right.
 */
function rowAt(page, ms) {
  return page.evaluate((at) => {
    const band = document.querySelector('.ticker');
    const row = band.querySelector('.row');
    const [animation] = row.getAnimations();
    animation.pause();
    if (at != null) animation.currentTime = at;
    const edge = band.getBoundingClientRect();
    const seen = [...row.querySelectorAll('.item')]
      .map((el) => ({ el, r: el.getBoundingClientRect() }))
      .filter(({ r }) => r.right > edge.left && r.left < edge.right)
      .sort((a, b) => a.r.left - b.r.left);
    const covered = (x) => seen.some(({ r }) => r.left <= x && x < r.right);
    return {
      shift: 0 - new DOMMatrix(getComputedStyle(row).transform).m41,
      time: Number(animation.currentTime),
      duration: animation.effect.getTiming().duration,
      seen: seen.map(({ el }) => el.firstChild.textContent),
      full: covered(edge.left + 1) && covered(edge.right - 1),
    };
  }, ms);
}

/** Plays the row's animation on after rowAt held it. */
const play = (page) => page.evaluate(() => document.querySelector('.ticker .row').getAnimations()[0].play());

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

test('the row: its cycle, its offset at a speed, the order as a title leaves, a hidden window, refetches', async () => {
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
    await app.page.waitForFunction(() => document.querySelector('.ticker .row')?.getAnimations().length === 1);
    let view = await tickerView(app.page);
    // Every title once a cycle, in the feed's order; these fill more than the band and a title,
    // so the cycle is the titles alone, in whole pixels.
    assert.deepEqual(view.titles, headlines);
    const total = view.widths.reduce((a, b) => a + b, 0);
    assert.ok(total >= view.width + Math.max(...view.widths), `${view.widths} for a band of ${view.width}`);
    assert.equal(view.cycle, Math.ceil(total));
    await app.page.screenshot({ path: 'test-results/ticker-row.png', clip: { x: 0, y: 700, width: 1280, height: 100 } });

    // The offset after a time at 80 px/s, in whole pixels; a cycle takes its width's worth.
    const at = (ms) => rowAt(app.page, ms);
    for (const [ms, shift] of [[6, 0], [2006, 160], [2019, 161], [10_006, 800]]) {
      assert.equal((await at(ms)).shift, shift, `${shift} px after ${ms} ms`);
    }
    assert.equal((await at()).duration, (view.cycle / 80) * 1000);
    assert.equal((await at(((view.cycle + 3.5) / 80) * 1000)).shift, 3, 'the next cycle takes over seamlessly');

    // The first title leaves at the left edge; the next one leads, the band stays full, and
    // the first comes round again after the last.
    const [w0] = view.widths;
    let row = await at(((w0 - 2) / 80) * 1000);
    assert.equal(row.seen[0], headlines[0]);
    row = await at(((w0 + 1) / 80) * 1000);
    assert.equal(row.seen[0], headlines[1]);
    assert.ok(row.full, 'the band is full');
    row = await at(((view.cycle - view.widths.at(-1) + 1) / 80) * 1000);
    assert.deepEqual(row.seen.slice(0, 2), [headlines.at(-1), headlines[0]]);
    assert.ok(row.full, 'the band is full where the cycle meets the next');

    // A new speed goes on from where the row is, at the new pace.
    await at(5006);
    const faster = await app.page.evaluate(async () => {
      const row = document.querySelector('.ticker .row');
      const [old] = row.getAnimations();
      window.__wall.updateTicker({ speed: 160 });
      for (let k = 0; k < 1000 && row.getAnimations()[0] === old; k++) await null;
      const [now] = row.getAnimations();
      now.pause();
      return { shift: 0 - new DOMMatrix(getComputedStyle(row).transform).m41, duration: now.effect.getTiming().duration };
    });
    assert.equal(faster.shift, 400);
    assert.equal(faster.duration, (view.cycle / 160) * 1000);

    // A hidden window holds the row; shown again, it goes on from there.
    await play(app.page);
    const held = await app.page.evaluate(async () => {
      const visibility = (hidden) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
        document.dispatchEvent(new Event('visibilitychange'));
      };
      const [animation] = document.querySelector('.ticker .row').getAnimations();
      visibility(true);
      const hidden = animation.playState;
      visibility(false);
      delete document.hidden;
      return { hidden, shown: animation.playState };
    });
    assert.deepEqual(held, { hidden: 'paused', shown: 'running' });

    // The five-minute refetch with the same titles keeps the row going as it was.
    const kept = await at();
    await play(app.page);
    await app.page.clock.runFor(300_000);
    await app.waitForCalls(() => pending.length === 2);
    pending[1].resolve(items(headlines));
    await settle();
    row = await at();
    assert.ok(row.time >= kept.time && row.duration === kept.duration, `went on from ${kept.time} ms: ${row.time} ms`);

    // One changed title restarts the row from the first title.
    await at(5000);
    await play(app.page);
    await app.page.clock.runFor(300_000);
    await app.waitForCalls(() => pending.length === 3);
    const changed = [...headlines.slice(0, 4), 'Museum reopens its medieval wing'];
    const answered = await app.page.evaluate(() => document.timeline.currentTime);
    pending[2].resolve(items(changed));
    await app.page.waitForFunction((t) => document.querySelector('.ticker .cycle .item:last-child')?.firstChild.textContent === t, changed[4]);
    await settle();
    row = await at();
    const since = (await app.page.evaluate(() => document.timeline.currentTime)) - answered;
    assert.equal(row.seen[0], changed[0]);
    assert.ok(row.time <= since + 1000 / 160, `restarted ${row.time} ms ago, answered ${since} ms ago`);
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

/** The brightest pixel of the first separator's box on the screen, as [r, g, b]. */
async function dotCore(page) {
  const r = await page.$eval('.ticker .row .separator', (el) => el.getBoundingClientRect().toJSON());
  const clip = { x: Math.floor(r.left), y: Math.floor(r.top), width: Math.ceil(r.width), height: Math.ceil(r.height) };
  const png = (await page.screenshot({ clip })).toString('base64');
  return page.evaluate(async ({ png, width, height }) => {
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(0, 0, image.width, image.height);
    let best = [0, 0, 0];
    for (let k = 0; k < data.length; k += 4) if (data[k] + data[k + 1] + data[k + 2] > best[0] + best[1] + best[2]) best = [data[k], data[k + 1], data[k + 2]];
    return best;
  }, { png, ...clip });
}

test('the row is one line of its text tall, its text where the band\'s own line puts it, at every size', async () => {
  const app = await openWall(wall({ enabled: true, feedUrl: feed, size: 'small' }), { commands: { fetch_rss: () => items(headlines) } });
  try {
    await app.page.waitForSelector('.splash', { state: 'detached' });
    for (const [size, fontSize] of [['small', 13], ['medium', 17], ['large', 24]]) {
      await app.page.evaluate((s) => window.__wall.updateTicker({ size: s }), size);
      await app.page.waitForFunction((fs) => {
        const row = document.querySelector('.ticker .row');
        return row?.getAnimations().length === 1 && getComputedStyle(row).fontSize === fs;
      }, `${fontSize}px`);
      const { row, text, line } = await app.page.evaluate(() => {
        const band = document.querySelector('.ticker');
        const title = band.querySelector('.row .item').firstChild;
        // The same title laid out on the band's own line, as a notice is.
        const probe = document.createElement('span');
        Object.assign(probe.style, { position: 'absolute', top: '0', left: '0', whiteSpace: 'nowrap', visibility: 'hidden' });
        probe.textContent = title.textContent;
        band.append(probe);
        const box = (node) => {
          const range = document.createRange();
          range.selectNodeContents(node);
          const { top, height } = range.getBoundingClientRect();
          return { top, height };
        };
        const seen = { row: band.querySelector('.row').getBoundingClientRect().height, text: box(title), line: box(probe) };
        probe.remove();
        return seen;
      });
      // Each step of the row repaints its box: a box as tall as the band paints twice the pixels.
      assert.ok(row <= text.height, `${size}: a row ${row} px tall for text ${text.height} px tall`);
      assert.equal(text.top, line.top, `${size}: the text where the band's line puts it`);
      // The separator is half transparent: its dot's core lies half way between the text's
      // colour (#f9fafb) and the band's (#111827). The row is held at its start meanwhile, so
      // that the dot stays in the box that is shot.
      await rowAt(app.page, 0);
      const core = await dotCore(app.page);
      await play(app.page);
      assert.ok([133, 137, 145].every((v, i) => Math.abs(core[i] - v) <= 2), `${size}: the dot's core is ${core}`);
    }
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('two short titles show once each, the rest of the band empty; an answer for an address no longer set is dropped', async () => {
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
    await app.page.waitForFunction(() => document.querySelector('.ticker .row')?.getAnimations().length === 1);
    pending[0].answer.resolve(items(['Old feed title', 'Another old one', 'And a third']));
    await settle();
    const view = await tickerView(app.page);
    assert.deepEqual(view.titles, ['Short one', 'Short two']);
    // The cycle is the band and the wider title: no title shows twice at once, wherever the row is.
    assert.equal(view.cycle, Math.ceil(view.width + Math.max(...view.widths)));
    for (let k = 0; k < 12; k++) {
      const row = await rowAt(app.page, ((k * view.cycle) / 12 / 80) * 1000);
      assert.equal(new Set(row.seen).size, row.seen.length, `${row.seen} at ${row.shift} px`);
      if (k === 0) assert.deepEqual([row.seen, row.full], [['Short one', 'Short two'], false]);
    }
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});
