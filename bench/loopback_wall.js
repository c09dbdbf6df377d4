// The widgets of a benchmark wall, every one on loopback or in a private folder: an RSS feed
// without pictures (also the ticker's and the news widget's), a stand-in for Open-Meteo, a
// looping WebM clip (WebM plays with the plain GStreamer plugins), a small web page, a notes
// file and a watched text file. `kinds` names the widget of each kind.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makeMedia, mediaServer } from '../tests/support/media.js';

const titles = ['Harbour lights return', 'Night trains are back', 'A quiet winter market', 'Bridge repairs end early',
  'Museum opens its new wing', 'Storm warning for the coast'];
const forecast = JSON.stringify({
  current: { temperature_2m: 17.3, relative_humidity_2m: 55, apparent_temperature: 16.1, is_day: 1, precipitation: 0, weather_code: 2, wind_speed_10m: 9.4, wind_direction_10m: 250 },
  daily: {
    time: [1, 2, 3, 4, 5, 6, 7].map((d) => `2024-05-0${d}`),
    weather_code: [0, 1, 3, 61, 71, 95, 45],
    temperature_2m_max: [18, 15, 16, 12, 3, 20, 14],
    temperature_2m_min: [7, 8, 6, 5, -2, 11, 9],
    precipitation_sum: [0, 0, 0, 4, 2, 8, 0],
    precipitation_probability_max: [10, 20, 30, 80, 70, 90, 10],
    wind_speed_10m_max: [12, 10, 9, 20, 14, 30, 8],
  },
});
const geocoding = JSON.stringify({ results: [{ name: 'Bern', latitude: 46.94809, longitude: 7.44744, country: 'Switzerland' }] });

/** Starts the peers; resolves with {kinds, ticker, env, files, stop}. */
export async function loopbackWall({ video = true } = {}) {
  const media = video ? await makeMedia({ seconds: 6 }) : null;
  const dir = mkdtempSync(join(tmpdir(), 'velmorant-bench-wall-'));
  const notes = join(dir, 'notes.html');
  writeFileSync(notes, '<h1>Studio notes</h1><p>The evening desk meets at six.</p><ul><li>Booth A</li><li>Booth B</li></ul>');
  const watched = join(dir, 'watched.txt');
  writeFileSync(watched, 'start\n');
  let base = '';
  const send = (type, body) => (req, res) => {
    res.writeHead(200, { 'Content-Type': type });
    res.end(body());
  };
  const feed = () => `<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>Bench</title>
    <link>${base}/</link><description>Loopback feed</description>${titles
      .map((t, i) => `<item><title>${t}</title><link>${base}/story/${i}</link><description>The story of ${t.toLowerCase()}.</description></item>`)
      .join('')}</channel></rss>`;
  const peer = await mediaServer(media?.dir ?? dir, {
    routes: {
      '/feed.xml': send('application/rss+xml', feed),
      '/v1/search': send('application/json', () => geocoding),
      '/v1/forecast': send('application/json', () => forecast),
      '/page.html': send('text/html', () => '<h1 style="font:600 28px sans-serif">Studio page</h1><p>A plain page on the wall.</p>'),
    },
  });
  base = peer.url('');
  const kinds = {
    clock: { id: 'w1', kind: 'clock', clockCity: 'Zurich', clockTimezone: 'Europe/Zurich' },
    levelmeter: { id: 'w2', kind: 'levelmeter', url: '', audioDeviceId: '', audioSource: 'live', meterMode: 'ppm' },
    rss: { id: 'w3', kind: 'rss', url: peer.url('/feed.xml'), intervalSeconds: 8 },
    notes: { id: 'w4', kind: 'notes', notesPath: notes },
    file: { id: 'w5', kind: 'file', filePath: watched },
    news: { id: 'w6', kind: 'news', newsUrls: peer.url('/feed.xml') },
    weather: { id: 'w7', kind: 'weather', city: 'Bern' },
    html: { id: 'w8', kind: 'html', url: peer.url('/page.html') },
    video: { id: 'w9', kind: 'video', url: peer.url('/clip.webm'), muted: true, autoplay: true, loop: true },
  };
  return {
    kinds,
    ticker: { enabled: true, position: 'bottom', feedUrl: peer.url('/feed.xml') },
    env: { VELMORANT_OPEN_METEO_BASE: peer.url('') },
    files: { notes, watched },
    async stop() {
      await peer.stop();
      media?.remove();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** An empty folder for PULSE_RUNTIME_PATH: no audio server, the level meter's failure state. */
export function noAudioServer() {
  const dir = mkdtempSync(join(tmpdir(), 'velmorant-no-pulse-'));
  return { env: { PULSE_RUNTIME_PATH: dir }, stop: async () => rmSync(dir, { recursive: true, force: true }) };
}
