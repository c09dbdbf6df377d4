// The real program under openbox keeps a wall live through the everyday window and panel
// actions: a wall of HLS, MP4, WebM and live MPEG-TS videos, a web page and a level meter metering
// a tone in a private PulseAudio null sink goes through rounds of showing another panel alone and
// back, fullscreen in and out, the window maximised and restored, and a preset switch away and
// back. After each, every video's time moves on and its panel shows a picture, and the web page's
// panel shows the page whole with the pointer away. A video whose server stops sending without
// closing is set up again; a looping file plays from its start again without being set up again;
// a looping HLS clip plays whole every round, also after the audio server restarts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { launch, startDisplay, screenshot, colours, elementOnScreen, xdotool, visibleWindows, pageRectOnScreen, waitFor, sleep, windowGeometry } from './app.js';
import { pageServer, html, colourBox, colourShare } from './webhost.js';
import { startPulse } from './pulse.js';
import { makeMedia, mediaServer } from '../support/media.js';
import { videosPlayOn } from './videos.js';

const RED = '#E03020';
const SCREEN = { width: 1920, height: 1080 };

/** Status, overlay text, time and panel box (CSS pixels) of every video widget, and the web page's panel box. */
const wallState = (app) =>
  app.eval(`(() => {
    const box = (el) => { const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
    const videos = Object.fromEntries([...document.querySelectorAll('.video-widget')].map((el) =>
      [el.dataset.widget, { status: el.dataset.status, overlay: el.querySelector('.layer')?.textContent.replace(/\\s+/g, ' ').trim() ?? null, time: el.querySelector('video').currentTime, box: box(el) }]));
    const page = [...document.querySelectorAll('.dv-widget-body')].find((b) => b.querySelector('.html-widget'));
    return { inner: innerHeight, videos, page: page ? box(page) : null };
  })()`);

const waitForPlaying = (app, ids, what) =>
  videosPlayOn(async () => (await wallState(app)).videos, ids, { step: 200, what });

/**
 * The real program on a wall of videos of clips of `seconds` served on loopback, by their paths
 * (an MP4 and a WebM clip unless `paths` says otherwise); `env` is its environment.
 */
async function videoWall(t, { seconds, env, paths = ['/clip.mp4', '/clip.webm'] }) {
  const media = await makeMedia({ seconds });
  t.after(() => media.remove());
  const streams = await mediaServer(media.dir);
  t.after(() => streams.stop());
  const x = await startDisplay();
  t.after(() => x.stop());
  const items = paths.map((path, i) => ({ id: `w${i + 1}`, kind: 'video', url: streams.url(path) }));
  const app = await launch({ display: x.display, env, settings: { dashboardSeeded: true, widgets: { count: items.length, items } } });
  t.after(() => app.stop());
  return { app, streams, items, x };
}

test('the wall stays live through maximise, fullscreen, window and preset rounds', async (t) => {
  // Clips of 10 s: each loops several times over the rounds.
  const media = await makeMedia({ seconds: 10 });
  t.after(() => media.remove());
  const streams = await mediaServer(media.dir);
  const pages = await pageServer(['127.0.0.1'], {
    '/page': (req, res) => html(res, `<div style="background:${RED};height:100vh"></div>`),
  });
  t.after(async () => {
    await streams.stop();
    pages.stop();
  });
  const pulse = await startPulse();
  t.after(() => pulse.stop());
  pulse.playTone(600, 0.5);
  const x = await startDisplay({ wm: true, size: `${SCREEN.width}x${SCREEN.height}x24` });
  t.after(() => x.stop());

  const items = [
    { id: 'w1', kind: 'video', title: 'MP4', url: streams.url('/clip.mp4') },
    { id: 'w2', kind: 'video', title: 'WebM', url: streams.url('/clip.webm') },
    { id: 'w3', kind: 'video', title: 'HLS', url: streams.url('/hls/index.m3u8') },
    { id: 'w4', kind: 'video', title: 'Live', url: streams.url('/live.ts') },
    { id: 'w5', kind: 'html', title: 'Page', url: `http://127.0.0.1:${pages.port}/page` },
    { id: 'w6', kind: 'levelmeter', title: 'Meter', url: '', audioDeviceId: '', audioSource: 'live', meterMode: 'ppm' },
  ];
  const at = '2024-01-01T00:00:00.000Z';
  const app = await launch({
    display: x.display,
    env: pulse.env,
    settings: {
      dashboardSeeded: true,
      widgets: { count: items.length, items },
      dashboardPresets: [
        { id: 'p1', name: 'Wall', createdAt: at, widgets: items, layout: null },
        { id: 'p2', name: 'Other', createdAt: at, widgets: [{ id: 'w1', kind: 'clock', title: 'Clock' }], layout: null },
      ],
      dashboardCurrentPresetId: 'p1',
    },
  });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  const ids = ['w1', 'w2', 'w3', 'w4'];

  // Every video plays and moves on by at least a second (a loop or a stall recovery on the way
  // is no stop); the web page fills its panel with its colour while the pointer is away from it.
  const check = async (name) => {
    const playing = await waitFor(async () => {
      const s = await wallState(app);
      return s.page && s.page.width > 0 && s;
    }, { timeout: 30000, step: 250, what: `${name}: the page's panel` });
    await waitForPlaying(app, ids, `${name}: every video playing on`);
    xdotool(x.display, 'mousemove', '1', String(SCREEN.height - 2));
    // The page's view follows its panel within a frame or two, and a clip that just looped may
    // show its first frame a moment later: a few screenshots are taken until one shows all.
    const state = await wallState(app);
    const page = pageRectOnScreen(x.display, state.page, state.inner);
    const boxes = ids.map((id) => [id, pageRectOnScreen(x.display, state.videos[id].box, state.inner)]);
    let seen = {};
    await waitFor(() => {
      const shot = screenshot(x.display, `wall-live-${name}.png`);
      seen = { page: colourShare(shot, page, RED), pageColour: colourBox(shot, RED) };
      for (const [id, r] of boxes) seen[id] = colours(shot, r);
      return seen.page > 0.99 && boxes.every(([id]) => seen[id] > 50);
    }, { timeout: 3000, step: 300, what: name }).catch(() =>
      assert.fail(`${name}: the page covers ${seen.page} of its panel ${JSON.stringify(page)} (its colour at ${JSON.stringify(seen.pageColour)}); colours in the video panels ${JSON.stringify(seen)}`),
    );
    return playing;
  };

  const maximiseMeter = () =>
    app.eval(`[...document.querySelectorAll('.dv-tab')].find((t) => t.textContent.includes('Meter')).querySelector('.maximize').click(), true`);
  const fullscreen = async (on) => {
    xdotool(x.display, 'key', 'F11');
    await waitFor(async () => (await app.invoke('plugin:window|is_fullscreen')) === on, { what: `fullscreen ${on}` });
  };
  const windowMaximised = async (on) => {
    execFileSync('wmctrl', ['-F', '-r', 'Dashboard', '-b', `${on ? 'add' : 'remove'},maximized_vert,maximized_horz`], {
      env: { ...process.env, DISPLAY: x.display },
    });
    let seen = null;
    await waitFor(async () => (seen = await app.eval('innerWidth')) === (on ? SCREEN.width : 1280), { what: `window maximised ${on}` }).catch(() =>
      assert.fail(`window maximised ${on}: the page is ${seen} px wide, the window ${JSON.stringify(windowGeometry(x.display))}`),
    );
  };
  const applyPreset = async (name) => {
    await app.eval(`document.querySelector('.bottombar .trigger').click(), true`);
    await waitFor(() => app.eval(`!!document.querySelector('.preset-menu')`), { what: 'the preset menu' });
    await app.eval(`[...document.querySelectorAll('.preset-menu .entry.name')].find((e) => e.textContent.trim() === ${JSON.stringify(name)}).click(), true`);
    await waitFor(() => app.eval(`!document.querySelector('.preset-menu')`), { what: 'the preset menu closed' });
  };

  await check('start');
  for (let round = 1; round <= 10; round++) {
    await maximiseMeter();
    await waitFor(async () => (await wallState(app)).page?.width === 0, { what: 'the meter alone' });
    await sleep(1000);
    await maximiseMeter();
    await check(`${round}-panel-restored`);

    await fullscreen(true);
    await sleep(1000);
    await fullscreen(false);
    await check(`${round}-fullscreen-left`);

    await windowMaximised(true);
    await sleep(1000);
    await windowMaximised(false);
    await check(`${round}-window-restored`);

    await applyPreset('Other');
    await waitFor(async () => Object.keys((await wallState(app)).videos).length === 0, { what: 'the other preset' });
    await sleep(1000);
    await applyPreset('Wall');
    await check(`${round}-preset-back`);
  }
});

test('a video whose server stops sending without closing is set up again within 10 s', async (t) => {
  const media = await makeMedia({ seconds: 10 });
  t.after(() => media.remove());
  const clip = readFileSync(`${media.dir}/clip.mp4`);
  const held = [];
  // The first third of the clip, then nothing more on an open connection.
  const streams = await mediaServer(media.dir, {
    routes: {
      '/stall.mp4': (req, res) => {
        res.writeHead(200, { 'Content-Type': 'video/mp4', 'Content-Length': clip.length, 'Cache-Control': 'no-store' });
        res.write(clip.subarray(0, Math.floor(clip.length / 3)));
        held.push(res);
      },
    },
  });
  t.after(() => streams.stop());
  const x = await startDisplay();
  t.after(() => x.stop());
  // Its loop is off: with its loop on, the engine fails such a file outright (it is then set up
  // again as a failed video is), and the picture never stands still.
  const app = await launch({
    display: x.display,
    settings: { dashboardSeeded: true, widgets: { count: 1, items: [{ id: 'w1', kind: 'video', url: streams.url('/stall.mp4'), loop: false }] } },
  });
  t.after(() => app.stop());
  // The page notes, by its own clock, when the video's time last moved and when the widget says
  // it sets the video up again.
  await waitFor(() => app.eval(`!!document.querySelector('[data-widget="w1"] video')`), { what: 'the video' });
  await app.eval(`(() => {
    const video = document.querySelector('[data-widget="w1"] video');
    const seen = { time: video.currentTime, movedAt: performance.now() };
    setInterval(() => {
      if (video.currentTime !== seen.time) Object.assign(seen, { time: video.currentTime, movedAt: performance.now() });
    }, 100);
    window.__warnings = [];
    const warn = console.warn;
    console.warn = (...args) => {
      window.__warnings.push({ text: args.map(String).join(' '), at: performance.now(), ...seen });
      warn(...args);
    };
    return true;
  })()`);
  // (A start that fails outright is set up again too; what counts here is the stall.)
  const isStall = (w) => /^video w1: stalled at \d+\.\d\d s while playing, setting it up again$/.test(w.text);
  const warnings = await waitFor(async () => {
    const all = await app.eval('window.__warnings');
    return all.some(isStall) && all;
  }, { timeout: 60000, step: 250, what: 'the stalled video set up again' }).catch(async (e) => assert.fail(`${e.message}: ${JSON.stringify(await app.eval('window.__warnings'))}`));
  const stall = warnings.find(isStall);
  assert.ok(stall.time > 0.2, `it played first: ${JSON.stringify(stall)}`);
  assert.ok(stall.at - stall.movedAt <= 10000, `set up again ${stall.at - stall.movedAt} ms after the picture stood still`);
  // Set up again, it asks for the video again and plays what the server sends.
  await waitFor(async () => {
    const { videos } = await wallState(app);
    return videos.w1.status === 'playing' && videos.w1.time > 0.5;
  }, { timeout: 20000, step: 250, what: 'playing again' });
  assert.ok(streams.requests.filter((r) => r.path === '/stall.mp4').length >= 2);
  for (const res of held) res.destroy();
});

test('looping MP4 and WebM files play again from their start, each asked for once', async (t) => {
  const { app, streams, items } = await videoWall(t, { seconds: 3 });
  // A video's position going back by more than a second while it plays is a new round from its start.
  const rounds = { w1: 0, w2: 0 };
  let last = null;
  await waitFor(async () => {
    const { videos } = await wallState(app);
    for (const id of Object.keys(rounds)) {
      if (videos[id]?.status === 'playing' && last?.[id] && videos[id].time < last[id].time - 1) rounds[id] += 1;
    }
    last = videos;
    return Object.values(rounds).every((n) => n >= 3);
  }, { timeout: 90000, step: 200, what: `three rounds of each video: ${JSON.stringify(rounds)}` });
  // None of them stood still and was set up again on the way: each file was asked for once.
  for (const { url } of items) {
    const path = new URL(url).pathname;
    assert.equal(streams.requests.filter((r) => r.path === path).length, 1, `requests for ${path}`);
  }
});

test('muted MP4 and WebM videos play again by themselves after the audio server restarts, and say that playback failed', async (t) => {
  const pulse = await startPulse();
  t.after(() => pulse.stop());
  const { app, items } = await videoWall(t, { seconds: 10, env: pulse.env });
  const ids = items.map((i) => i.id);
  const playingOn = (what) => waitForPlaying(app, ids, what);
  await playingOn('playing first');
  const seen = new Set();
  await pulse.kill();
  await pulse.restart();
  // Whether a video fails on the way (and then sets itself up again) or rides it out, each
  // plays on; a failure says that playback failed, not that the stream server is out of reach.
  await waitFor(async () => {
    const { videos } = await wallState(app);
    for (const id of ids) seen.add(`${id}:${videos[id].status}${videos[id].overlay ? `: ${videos[id].overlay}` : ''}`);
    return false;
  }, { timeout: 5000, step: 100 }).catch(() => {});
  await playingOn(`playing after the restart (seen ${[...seen]})`);
  t.diagnostic(`statuses seen: ${[...seen]}`);
  assert.ok(![...seen].some((s) => s.includes('cannot be reached')), [...seen].join(', '));
});

test('a looping HLS clip plays whole every round, before and after the audio server restarts', async (t) => {
  const seconds = 10;
  const pulse = await startPulse();
  t.after(() => pulse.stop());
  const { app, streams, x } = await videoWall(t, { seconds, env: pulse.env, paths: ['/hls/index.m3u8'] });
  await waitFor(() => app.eval(`!!document.querySelector('[data-widget="w1"] video')`), { what: 'the video' });
  // The page notes each round (a new one begins at each end of the clip): when it began and the
  // first and last positions it played at, counting only steps of playing on (a jump is none).
  await app.eval(`(() => {
    const video = document.querySelector('[data-widget="w1"] video');
    const round = (from) => ({ from, first: null, last: null });
    const rounds = (window.__rounds = [round(0)]);
    video.addEventListener('ended', () => rounds.push(round(Date.now())));
    let before = video.currentTime;
    setInterval(() => {
      const time = video.currentTime;
      const r = rounds.at(-1);
      if (!video.seeking && !video.paused && time > before && time - before < 1) {
        r.first = Math.min(r.first ?? before, before);
        r.last = Math.max(r.last ?? time, time);
      }
      before = time;
    }, 100);
    return true;
  })()`);
  const rounds = () => app.eval('window.__rounds');
  const position = () => app.eval(`document.querySelector('[data-widget="w1"] video').currentTime`);

  // One whole round from the start, then the audio server goes in the middle of the next one.
  await waitFor(async () => (await rounds()).length >= 3 && (await position()) > 4 && (await position()) < seconds - 3, {
    timeout: 90000, step: 100, what: 'the middle of the third round',
  });
  const restartedIn = (await rounds()).length - 1;
  await pulse.kill();
  await pulse.restart();
  // Three more rounds begin after that one: the last two are whole.
  const all = await waitFor(async () => {
    const seen = await rounds();
    return seen.length >= restartedIn + 4 && seen;
  }, { timeout: 120000, step: 250, what: 'three rounds after the restart' }).catch(async (e) => assert.fail(`${e.message}: ${JSON.stringify(await rounds())}`));

  // Every round that began at the clip's end and has ended played from the first seconds to the last.
  const whole = all.slice(1, -1);
  for (const [i, r] of whole.entries()) {
    assert.ok(r.first !== null && r.first < 2 && r.last > seconds - 2, `round ${i + 1} (restart in round ${restartedIn}) played ${r.first} to ${r.last} s: ${JSON.stringify(all)}`);
  }
  // Each segment is asked for at most once a round.
  const segments = streams.requests.filter((r) => r.path.endsWith('.ts'));
  for (const [i, r] of all.entries()) {
    const until = all[i + 1]?.from ?? Infinity;
    const paths = segments.filter((s) => s.at >= r.from && s.at < until).map((s) => s.path);
    assert.equal(new Set(paths).size, paths.length, `round ${i}: ${paths.join(' ')}`);
  }
  // A round after the restart is shown from its first seconds, as the screen shows.
  const { box } = await waitFor(async () => {
    const s = await wallState(app);
    return s.videos.w1.status === 'playing' && s.videos.w1.time > 0.3 && s.videos.w1.time < 2 && s.videos.w1;
  }, { timeout: 30000, step: 100, what: 'the first seconds of a round' });
  const shot = screenshot(x.display, 'wall-live-hls-restarted.png');
  assert.ok(colours(shot, await elementOnScreen(x, app, '[data-widget="w1"] video')) > 50, `a picture in ${JSON.stringify(box)}`);
});
