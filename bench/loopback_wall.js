// The widgets of a benchmark wall, every one on loopback or in a private folder: an RSS feed
// without pictures (also the ticker's and the news widget's), a stand-in for Open-Meteo, a
// looping WebM clip (WebM plays with the plain GStreamer plugins), a small web page, a notes
// file and a watched text file. `kinds` names the widget of each kind.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makeMedia, mediaServer } from '../tests/support/media.js';
import { forecast, geocoding } from '../tests/support/openMeteo.js';

const titles = ['Harbour lights return', 'Night trains are back', 'A quiet winter market', 'Bridge repairs end early',
  'Museum opens its new wing', 'Storm warning for the coast'];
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
