// The video widget in chromium on streams that ffmpeg makes at test time and a server on
// 127.0.0.1 serves: which player each address gets (and which module is fetched for it), playback
// of every kind, the MPEG-TS reconnection, an HLS source that is down at the start, and the
// waits of a failed video's automatic retry.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { settingsFile } from './harness.js';
import { openWall, faults, deferred } from './wall/helpers.js';
import { join } from 'node:path';
import { readFileSync } from 'node:fs';
import { makeMedia, mediaServer, freePort, sendFile } from '../support/media.js';
import { colours, waitFor } from '../e2e/app.js';
import { stallMs } from '../../src/lib/content/videoKeepAlive.js';

let media;
let server;
before(async () => {
  media = await makeMedia();
  server = await mediaServer(media.dir);
});
after(async () => {
  await server?.stop();
  media?.remove();
});

const inWidget = (id, selector = '') => `[data-widget="${id}"] ${selector}`;
const video = (id, url) => ({ id, kind: 'video', url });
const wall = (items) => settingsFile({ dashboardSeeded: true, widgets: { count: items.length, items } });

/** Status, overlay text, source and playing position of a video widget. */
function videoView(page, id) {
  return page.$eval(inWidget(id), (root) => {
    const el = root.querySelector('video');
    return {
      status: root.dataset.status,
      overlay: root.querySelector('.layer')?.innerText.replace(/\s+/g, ' ').trim() ?? null,
      detail: root.querySelector('.detail')?.textContent ?? null,
      src: el.getAttribute('src'),
      blob: el.currentSrc.startsWith('blob:'),
      time: el.currentTime,
      box: (({ x, y, width, height }) => ({ x, y, width, height }))(root.getBoundingClientRect()),
    };
  });
}

const waitStatus = (page, id, status, timeout = 20000) =>
  page.waitForFunction(([sel, s]) => document.querySelector(sel)?.dataset.status === s, [inWidget(id), status], { timeout });

/**
 * Waits until the widget plays and its position moves on by at least a second (a time that goes
 * back, a loop, counting as played from the start). The wait ends before the widget's own stall
 * watch could set a video that stands still up again: only a video that plays on passes.
 */
async function assertAdvancing(page, id) {
  await waitStatus(page, id, 'playing');
  const times = await page.$eval(
    inWidget(id, 'video'),
    (el, waitMs) =>
      new Promise((resolve) => {
        const since = performance.now();
        const times = [el.currentTime];
        let played = 0;
        const timer = setInterval(() => {
          const time = el.currentTime;
          const last = times.at(-1);
          played += time >= last ? time - last : time;
          times.push(time);
          if (played < 1 && performance.now() - since < waitMs) return;
          clearInterval(timer);
          resolve(played >= 1 ? [] : times);
        }, 100);
      }),
    stallMs,
  );
  assert.deepEqual(times, [], `${id}: currentTime ${times[0]} → ${times.at(-1)} in ${stallMs} ms`);
}

test('each address gets its player, and only the module it needs is fetched', async (t) => {
  const cases = [
    ['an .M3U8 address in capitals', server.url('/HLS/INDEX.M3U8'), 'hls'],
    ['an .m3u8 address with a query', server.url('/hls/index.m3u8?token=a.mp4'), 'hls'],
    ['an .mp4 file', server.url('/clip.mp4'), 'file'],
    ['a .webm file', server.url('/clip.webm'), 'file'],
    ['an .ogg file', server.url('/clip.ogg?x=.m3u8'), 'file'],
    ['a bare address', server.url('/live'), 'mpegts'],
    ['an address that is no URL', 'clip.MP4#t=1', 'file'],
    ['an rtsp:// address', 'rtsp://127.0.0.1:8554/cam', 'rtsp'],
  ];
  const file = wall([video('w1', '')]);
  const app = await openWall(file);
  const modules = [];
  app.page.on('request', (r) => {
    const m = /\/assets\/(hls|mpegts)-[^/]*\.js$/.exec(new URL(r.url()).pathname);
    if (m) modules.push(m[1]);
  });
  try {
    await app.page.waitForSelector(inWidget('w1', '.empty'));
    assert.equal(await app.page.textContent(inWidget('w1', '.empty')).then((s) => s.replace(/\s+/g, ' ').trim()),
      'No video stream configured Open the Configuration drawer to set a stream URL (.m3u8, MPEG-TS, MP4).');
    assert.deepEqual(modules, [], 'no player module for an empty address');
    for (const [name, url, kind] of cases) {
      await t.test(name, async () => {
        file.doc.widgets.items[0].url = url;
        modules.length = 0;
        await app.page.reload();
        await app.page.waitForSelector(inWidget('w1'));
        if (kind === 'hls' || kind === 'mpegts') {
          await app.page.waitForFunction((sel) => document.querySelector(sel).currentSrc.startsWith('blob:'), inWidget('w1', 'video'));
          assert.deepEqual(modules, [kind]);
        } else if (kind === 'file') {
          await app.page.waitForFunction((sel) => document.querySelector(sel).getAttribute('src'), inWidget('w1', 'video'));
          assert.equal((await videoView(app.page, 'w1')).src, url);
          assert.deepEqual(modules, []);
        } else {
          await waitStatus(app.page, 'w1', 'error');
          const view = await videoView(app.page, 'w1');
          assert.equal(view.overlay, 'Video playback failed This kind of stream cannot be played here. RTSP streams cannot be played directly in browser. Retry');
          assert.equal(view.src, null);
          assert.deepEqual(modules, []);
        }
      });
    }
  } finally {
    await app.close();
  }
});

test('a playing MP4, WebM or MPEG-TS video whose element fails says that playback failed, its stream server up', async () => {
  // The element fails as the engine reports the audio server going away: as a network failure.
  const streams = await mediaServer(media.dir);
  const items = [video('w1', streams.url('/clip.mp4')), video('w2', streams.url('/clip.webm')), video('w3', streams.url('/live.ts'))];
  const app = await openWall(wall(items));
  try {
    for (const { id } of items) await waitStatus(app.page, id, 'playing');
    await app.page.$$eval('video', (elements) => {
      for (const el of elements) {
        const error = { code: 2, message: 'Media failed to load: pa_stream_writable_size() failed: Connection terminated' };
        Object.defineProperty(el, 'error', { get: () => error });
        el.dispatchEvent(new Event('error'));
      }
    });
    for (const { id } of items) {
      await waitStatus(app.page, id, 'error');
      assert.equal((await videoView(app.page, id)).overlay, 'Video playback failed The stream could not be played. Trying again… Playback error Retry', id);
    }
    await app.page.waitForSelector('.splash', { state: 'detached' });
    await app.screenshot('video-playback-failed');
  } finally {
    await app.close();
    await streams.stop();
  }
});

test('an address changed while its player module loads: that attempt ends silently', async () => {
  const gate = deferred();
  const app = await openWall(wall([video('w1', server.url('/live.ts?first'))]), {
    setup: (page) =>
      page.route(/\/assets\/mpegts-[^/]*\.js$/, async (route) => {
        await gate.promise;
        await route.continue();
      }),
  });
  try {
    await waitStatus(app.page, 'w1', 'loading');
    assert.equal((await videoView(app.page, 'w1')).overlay, 'Connecting video stream…');
    await app.page.evaluate((url) => window.__wall.updateWidget('w1', { url }), server.url('/clip.mp4'));
    await assertAdvancing(app.page, 'w1');
    gate.resolve();
    await app.page.waitForResponse(/\/assets\/mpegts-/);
    await new Promise((r) => setTimeout(r, 1000));
    const view = await videoView(app.page, 'w1');
    assert.deepEqual([view.status, view.src, view.blob], ['playing', server.url('/clip.mp4'), false]);
    assert.equal(server.requests.some((r) => r.path === '/live.ts'), false, 'the first address was never asked for');
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('MP4, WebM, HLS and live MPEG-TS play on the wall', async () => {
  const items = [
    video('w1', server.url('/clip.mp4')),
    video('w2', server.url('/clip.webm')),
    video('w3', server.url('/hls/index.m3u8')),
    video('w4', server.url('/live.ts')),
  ];
  const app = await openWall(wall(items));
  try {
    for (const { id } of items) await assertAdvancing(app.page, id);
    await app.page.waitForSelector('.splash', { state: 'detached' });
    const shot = await app.screenshot('video-wall');
    for (const { id } of items) {
      const { box } = await videoView(app.page, id);
      const region = { x: Math.round(box.x), y: Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height) };
      assert.ok(colours(shot, region) > 50, `${id} shows a picture`);
    }
    assert.deepEqual(faults(app), []);
  } finally {
    await app.close();
  }
});

test('a live MPEG-TS stream whose server stops reconnects and plays again once it is back', async () => {
  const live = await mediaServer(media.dir);
  let restarted = null;
  const app = await openWall(wall([video('w1', live.url('/live.ts'))]));
  try {
    await assertAdvancing(app.page, 'w1');
    await live.stop();
    await waitStatus(app.page, 'w1', 'error');
    const { overlay, detail } = await videoView(app.page, 'w1');
    assert.match(detail, /^MPEG-TS reconnecting\.\.\. \(.+\)$/);
    assert.equal(overlay, `Video playback failed The stream cannot be reached. Trying again… ${detail} Retry`);
    await app.screenshot('video-reconnecting');
    restarted = await mediaServer(media.dir, { port: live.port });
    await assertAdvancing(app.page, 'w1');
  } finally {
    await app.close();
    await restarted?.stop();
  }
});

test('an HLS source that is down at the start is asked for again and plays once it is up', async () => {
  const port = await freePort();
  let late = null;
  const app = await openWall(wall([video('w1', `http://127.0.0.1:${port}/hls/index.m3u8`)]));
  try {
    await waitStatus(app.page, 'w1', 'error');
    const down = await videoView(app.page, 'w1');
    assert.equal(down.overlay, 'Video playback failed The stream cannot be reached. Trying again… HLS error: manifestLoadError Retry');
    late = await mediaServer(media.dir, { port });
    await assertAdvancing(app.page, 'w1');
    assert.ok(late.requests.some((r) => r.path === '/hls/index.m3u8'));

    // Retry sets the playback up anew: the playlist is asked for again.
    const asked = late.requests.filter((r) => r.path === '/hls/index.m3u8').length;
    await app.page.$eval(inWidget('w1', 'video'), (el) => el.dispatchEvent(new Event('error')));
    await waitStatus(app.page, 'w1', 'error');
    assert.equal((await videoView(app.page, 'w1')).overlay, 'Video playback failed The stream could not be played. Trying again… Playback error Retry');
    await app.page.click(inWidget('w1', 'button'));
    await assertAdvancing(app.page, 'w1');
    assert.equal(late.requests.filter((r) => r.path === '/hls/index.m3u8').length, asked + 1);
  } finally {
    await app.close();
    await late?.stop();
  }
});

test('a failed video sets itself up again, waiting longer each time, and says in the language of the interface what failed', async (t) => {
  // Each source answers 503 until it is let through.
  const cases = [
    ['an MP4 file', '/clip.mp4', 'Der Stream konnte nicht abgespielt werden. Neuer Versuch folgt…'],
    ['an HLS playlist', '/hls/index.m3u8', 'Der Stream ist nicht erreichbar. Neuer Versuch folgt…'],
  ];
  for (const [name, path, text] of cases) {
    await t.test(name, async () => {
      let open = false;
      const flaky = await mediaServer(media.dir, {
        routes: { [path]: (req, res) => (open ? sendFile(req, res, join(media.dir, path)) : res.writeHead(503).end()) },
      });
      const failures = [];
      const app = await openWall(
        settingsFile({ dashboardSeeded: true, language: 'de', widgets: { count: 1, items: [video('w1', flaky.url(path))] } }),
        { setup: (page) => page.on('console', (m) => m.type() === 'warning' && m.text().startsWith('video w1:') && failures.push(Date.now())) },
      );
      try {
        await waitStatus(app.page, 'w1', 'error');
        const { overlay, detail } = await videoView(app.page, 'w1');
        assert.ok(detail, 'what failed is shown');
        assert.equal(overlay, `Videowiedergabe fehlgeschlagen ${text} ${detail} Erneut versuchen`);
        // Set up again by itself after 3 s, then after 6 s: each failure goes to the log.
        await waitFor(() => failures.length >= 3, { timeout: 30000, what: 'three failures' });
        const [first, second] = [failures[1] - failures[0], failures[2] - failures[1]];
        assert.ok(first >= 2500 && second - first >= 2000, `set up again after ${first} ms, then after ${second} ms`);
        open = true;
        await assertAdvancing(app.page, 'w1');
      } finally {
        await app.close();
        await flaky.stop();
      }
    });
  }
});

test("a failed video's automatic retry waits 3 s again after Retry, after a stall recovery and after 10 s of playing", async () => {
  // The clip's answers in turn: refused, then the first third of it on a connection held open,
  // then the whole clip.
  const clip = readFileSync(join(media.dir, 'clip.mp4'));
  const held = [];
  const answers = [];
  const source = await mediaServer(media.dir, {
    routes: {
      '/clip.mp4': (req, res) => {
        const answer = answers[0] ?? 'refuse';
        if (answer === 'refuse') return res.writeHead(503).end();
        if (answer === 'play') return sendFile(req, res, join(media.dir, 'clip.mp4'));
        answers.shift();
        res.writeHead(200, { 'Content-Type': 'video/mp4', 'Content-Length': clip.length, 'Cache-Control': 'no-store' });
        res.write(clip.subarray(0, Math.floor(clip.length / 3)));
        held.push(res);
      },
    },
  });
  const warnings = [];
  const app = await openWall(wall([{ ...video('w1', source.url('/clip.mp4')), loop: false }]), {
    setup: (page) => page.on('console', (m) => m.type() === 'warning' && m.text().startsWith('video w1:') && warnings.push({ text: m.text(), at: Date.now() })),
  });
  const asked = () => source.requests.filter((r) => r.path === '/clip.mp4');
  // How long the widget waited from the first failure told after the first `seen` warnings to
  // setting the video up again.
  const assertFirstWait = async (seen, what) => {
    const warning = await waitFor(() => warnings[seen], { timeout: 20000, what: `${what}: a failure` });
    const request = await waitFor(() => asked().find((r) => r.at >= warning.at), { timeout: 30000, what: `${what}: set up again` });
    const wait = request.at - warning.at;
    assert.ok(wait >= 2500 && wait < 5500, `${what}: set up again after ${wait} ms (${JSON.stringify(warnings)})`);
  };
  try {
    // Two failures: the next wait would be 6 s.
    await waitFor(() => warnings.length >= 2, { timeout: 20000, what: 'two failures' });
    const retried = warnings.length;
    await app.page.click(inWidget('w1', 'button'));
    await assertFirstWait(retried, 'after Retry');

    // It plays, the picture stands still and the video is set up again, refused.
    answers.push('stall');
    const stall = await waitFor(() => warnings.findIndex((w) => w.text.includes('stalled at')) + 1, { timeout: 40000, what: 'a stall recovery' });
    await assertFirstWait(stall, 'after a stall recovery');

    // It plays on for 10 s, then fails.
    answers.push('play');
    await waitStatus(app.page, 'w1', 'playing', 30000);
    await new Promise((r) => setTimeout(r, 10500));
    answers.length = 0;
    const failed = warnings.length;
    await app.page.$eval(inWidget('w1', 'video'), (el) => el.dispatchEvent(new Event('error')));
    await assertFirstWait(failed, 'after 10 s of playing');
  } finally {
    for (const res of held) res.destroy();
    await app.close();
    await source.stop();
  }
});

test('a live MPEG-TS stream a few seconds behind what it holds plays on without seeking ahead', async () => {
  // The whole six-second clip at once, then nothing more on an open connection.
  const held = [];
  const burst = await mediaServer(media.dir, {
    routes: {
      '/burst': (req, res) => {
        res.writeHead(200, { 'Content-Type': 'video/mp2t', 'Access-Control-Allow-Origin': '*' });
        res.write(readFileSync(join(media.dir, 'clip.ts')));
        held.push(res);
      },
    },
  });
  const app = await openWall(wall([video('w1', burst.url('/burst'))]));
  try {
    await waitStatus(app.page, 'w1', 'playing');
    await app.page.$eval(inWidget('w1', 'video'), (el) => {
      window.__seeks = [];
      el.addEventListener('seeking', () => window.__seeks.push(el.currentTime));
    });
    // The player passes on all it was sent: the element holds more than 5.5 s of the clip.
    await app.page.waitForFunction(
      (sel) => (({ buffered }) => buffered.length && buffered.end(buffered.length - 1) > 5.5)(document.querySelector(sel)),
      inWidget('w1', 'video'),
      { timeout: 20000 },
    );
    await assertAdvancing(app.page, 'w1');
    const view = await videoView(app.page, 'w1');
    assert.deepEqual(await app.page.evaluate(() => window.__seeks), [], `seeks while playing, now at ${view.time} s`);
    assert.ok(view.time < 5, `it plays from where it started: ${view.time} s`);
    assert.equal(held.length, 1, 'the stream was asked for once: its playback was never set up again');
  } finally {
    for (const res of held) res.destroy();
    await app.close();
    await burst.stop();
  }
});
