// The real program under Xvfb with a wall of content widgets on loopback peers: an RSS slideshow
// with pictures, news from two feeds, the weather from a stand-in for Open-Meteo, a clock, video
// streams of every kind and the headline ticker; screenshots dark and light. Then a live MPEG-TS
// server stops and comes back, and an HLS source that was down at the start comes up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { launch, pageOrigin, startDisplay, screenshot, screenPixel, colours, visibleWindows, waitFor, sleep, RESULTS } from './app.js';
import { makeMedia, makePictures, mediaServer, freePort } from '../support/media.js';
import { forecast, geocoding } from '../support/openMeteo.js';
import { videosPlayOn } from './videos.js';

function feed(base, name, titles) {
  const items = titles
    .map((title, i) => `<item><title>${title}</title><link>${base}/${name}/${i}</link>
      <description>&lt;p&gt;The story of ${title.toLowerCase()}, told in a few plain sentences for the wall.&lt;/p&gt;</description>
      <pubDate>Wed, 01 May 2024 1${i}:05:00 GMT</pubDate>
      <media:thumbnail url="${base}/${i % 2 ? 'picture-a' : 'picture-b'}.png"/></item>`)
    .join('');
  return `<?xml version="1.0" encoding="UTF-8"?><rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/">
    <channel><title>${name}</title><link>${base}/</link><description>Loopback feed</description>${items}</channel></rss>`;
}

/** Every content widget's status, text, video position and box (CSS pixels of the page). */
const wallState = (app) =>
  app.eval(`(() => ({
    ticker: [...document.querySelectorAll('.ticker .item')].map((el) => el.firstChild.textContent),
    widgets: Object.fromEntries([...document.querySelectorAll('[data-widget]')].map((el) => {
      const r = el.getBoundingClientRect();
      const v = el.querySelector('video');
      return [el.dataset.widget, {
        status: el.dataset.status ?? null,
        text: el.innerText.replace(/\\s+/g, ' ').trim().slice(0, 2000),
        time: v ? v.currentTime : null,
        pictures: [...el.querySelectorAll('img')].filter((i) => i.complete && i.naturalWidth > 0).length,
        box: { x: r.x, y: r.y, width: r.width, height: r.height },
      }];
    })),
  }))()`);

const playing = (app, ids, timeout = 30000) =>
  videosPlayOn(async () => (await wallState(app)).widgets, ids, { timeout, what: `${ids} playing on` });

test('a wall of content widgets in the real program', async (t) => {
  const [media, pictures] = await Promise.all([makeMedia(), makePictures()]);
  t.after(() => {
    media.remove();
    pictures.remove();
  });
  const streams = await mediaServer(media.dir);
  const live = await mediaServer(media.dir);
  const downPort = await freePort();
  let peerBase = '';
  const xml = (body) => (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/rss+xml; charset=utf-8' });
    res.end(body());
  };
  const json = (body) => (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(body);
  };
  const peer = await mediaServer(pictures.dir, {
    routes: {
      '/feed.xml': xml(() => feed(peerBase, 'slides', ['Harbour lights return', 'Night trains are back', 'A quiet winter market', 'Bridge repairs end early'])),
      '/news-a.xml': xml(() => feed(peerBase, 'a', ['Council approves the new library', 'River levels fall again'])),
      '/news-b.xml': xml(() => feed(peerBase, 'b', ['Festival names its headliners', 'Council approves the new library'])),
      '/v1/search': json(geocoding),
      '/v1/forecast': json(forecast),
    },
  });
  peerBase = peer.url('');
  let cameBack = null;
  let upLate = null;
  t.after(async () => {
    await Promise.all([streams.stop(), live.stop(), peer.stop(), cameBack?.stop(), upLate?.stop()]);
  });

  const x = await startDisplay();
  t.after(() => x.stop());
  const items = [
    { id: 'w1', kind: 'rss', url: peer.url('/feed.xml'), pictureLocation: 'background', titleFontSize: 'large' },
    { id: 'w2', kind: 'news', newsUrls: `${peer.url('/news-a.xml')}; ${peer.url('/news-b.xml')}` },
    { id: 'w3', kind: 'weather', city: 'Bern' },
    { id: 'w4', kind: 'clock', clockCity: 'Tokyo', clockTimezone: 'Asia/Tokyo' },
    { id: 'w5', kind: 'video', url: streams.url('/clip.mp4') },
    { id: 'w6', kind: 'video', url: streams.url('/clip.webm') },
    { id: 'w7', kind: 'video', url: streams.url('/hls/index.m3u8') },
    { id: 'w8', kind: 'video', url: live.url('/live.ts') },
    { id: 'w9', kind: 'video', url: `http://127.0.0.1:${downPort}/hls/index.m3u8` },
  ];
  const app = await launch({
    display: x.display,
    settings: {
      dashboardSeeded: true,
      widgets: { count: items.length, items },
      ticker: { enabled: true, position: 'bottom', feedUrl: peer.url('/feed.xml') },
    },
    env: { VELMORANT_OPEN_METEO_BASE: peer.url('') },
  });
  t.after(() => app.stop());

  let state;
  await waitFor(async () => {
    state = await wallState(app);
    const { widgets, ticker } = state;
    return widgets.w1?.pictures === 1 && widgets.w2?.text.includes('Festival') && widgets.w3?.text.includes('Bern') && ticker.length > 0;
  }, { timeout: 30000, step: 300, what: 'feeds, news, weather and ticker' }).catch((e) => {
    throw new Error(`${e.message}: ${JSON.stringify(state)}`);
  });
  assert.match(state.widgets.w1.text, /Harbour lights return|Night trains are back/);
  assert.match(state.widgets.w1.text, / 1 \/ 4|\d \/ 4/);
  // The same story from two feeds is shown once.
  assert.equal(state.widgets.w2.text.split('Council approves the new library').length, 2);
  assert.match(state.widgets.w3.text, /Bern .* 17° Feels like 16° Humidity 55% Wind 9.4 km\/h/);
  assert.match(state.widgets.w4.text, /TOKYO|Tokyo/);
  assert.ok(state.ticker.includes('Harbour lights return'));
  // The engine moves the ticker's row.
  const shift = () => app.eval(`0 - new DOMMatrix(getComputedStyle(document.querySelector('.ticker .row')).transform).m41`);
  const first = await shift();
  await waitFor(async () => (await shift()) > first, { timeout: 10000, step: 200, what: 'the ticker moving' });
  await playing(app, ['w5', 'w6', 'w7', 'w8']);

  // Where the page sits on the screen, to look at each panel in a screenshot.
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  const o = await pageOrigin(x, app);
  const onScreen = ({ x: bx, y: by, width, height }) => ({
    x: o.x + Math.round(bx), y: o.y + Math.round(by), width: Math.round(width), height: Math.round(height),
  });
  const shots = (mode) => {
    const file = screenshot(x.display, `content-wall-${mode}.png`);
    for (const [id, w] of Object.entries(state.widgets)) {
      const r = onScreen(w.box);
      execFileSync('convert', [file, '-crop', `${r.width}x${r.height}+${r.x}+${r.y}`, '+repage', join(RESULTS, `content-wall-${mode}-${id}.png`)]);
    }
    return file;
  };
  // The ground of the weather and clock panels, just inside their top left corners, on the screen.
  const grounds = (file) =>
    ['w3', 'w4'].map((id) => {
      const r = onScreen(state.widgets[id].box);
      return screenPixel(file, r.x + 4, r.y + 4);
    });
  const dark = shots('dark');
  for (const id of ['w5', 'w6', 'w7', 'w8']) assert.ok(colours(dark, onScreen(state.widgets[id].box)) > 50, `${id} shows a picture`);
  assert.ok(colours(dark, onScreen(state.widgets.w1.box)) > 50, 'the slide shows its picture');
  for (const ground of grounds(dark)) assert.ok(Math.max(...ground) < 60, `a dark panel ground is ${ground}`);
  // The look follows the mode at once (the top bar's switch sets this attribute): the panels are
  // painted on a light ground.
  await app.eval(`document.documentElement.setAttribute('data-mode', 'light'), true`);
  state = await wallState(app);
  let seen;
  await waitFor(() => (seen = grounds(shots('light'))).every((ground) => Math.min(...ground) > 200), {
    step: 250, timeout: 15000, what: 'light panel grounds',
  }).catch((e) => {
    throw new Error(`${e.message}: ${JSON.stringify(seen)}`);
  });

  // A live MPEG-TS server that stops: the widget says it reconnects; back on the same port, it plays.
  await live.stop();
  await waitFor(async () => (await wallState(app)).widgets.w8.text.includes('The stream cannot be reached. Trying again…'), {
    timeout: 20000, step: 250, what: 'the reconnecting overlay',
  });
  screenshot(x.display, 'content-wall-reconnecting.png');
  cameBack = await mediaServer(media.dir, { port: live.port });
  await playing(app, ['w8']);

  // The HLS source that was down at the start.
  assert.match((await wallState(app)).widgets.w9.text, /Video playback failed The stream cannot be reached\. Trying again… HLS error: manifestLoadError Retry/);
  upLate = await mediaServer(media.dir, { port: downPort });
  // Its retries have backed off meanwhile, to at most a minute apart.
  await playing(app, ['w9'], 90000);
});
