// Test media made at test time by ffmpeg (streams of a moving test picture with a tone, 320 × 240,
// and still pictures) and a loopback server for them: files with Range support, and a live
// MPEG-TS stream that ffmpeg encodes in real time for each request. Nothing binary is kept in the
// repository.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, mkdirSync, statSync, createReadStream, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname } from 'node:path';

const source = ['-f', 'lavfi', '-i', 'testsrc2=size=320x240:rate=25', '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000'];
const h264 = ['-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-g', '25', '-c:a', 'aac', '-b:a', '64k'];

function ffmpeg(args, cwd) {
  return new Promise((resolve, reject) => {
    const child = spawn('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args], { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    child.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`ffmpeg ${args.at(-1)}: ${stderr}`))));
  });
}

/**
 * Makes the test streams in a fresh folder: clip.mp4 (H.264/AAC), clip.webm (VP8/Opus), clip.ts
 * (MPEG-TS, H.264/AAC) and an HLS playlist hls/index.m3u8 with 2-second segments. Resolves with
 * {dir, remove}.
 */
export async function makeMedia({ seconds = 6 } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'velmorant-media-'));
  mkdirSync(join(dir, 'hls'));
  const t = ['-t', String(seconds)];
  const vp8 = ['-c:v', 'libvpx', '-deadline', 'realtime', '-cpu-used', '8', '-lag-in-frames', '0', '-auto-alt-ref', '0', '-b:v', '400k'];
  await Promise.all([
    ffmpeg([...source, ...t, ...h264, '-movflags', '+faststart', 'clip.mp4'], dir),
    ffmpeg([...source, ...t, ...vp8, '-c:a', 'libopus', 'clip.webm'], dir),
    ffmpeg([...source, ...t, ...h264, '-f', 'mpegts', 'clip.ts'], dir),
    ffmpeg([...source, ...t, ...h264, '-sc_threshold', '0', '-f', 'hls', '-hls_time', '2', '-hls_playlist_type', 'vod',
      '-hls_segment_filename', 'hls/segment%02d.ts', 'hls/index.m3u8'], dir),
  ]);
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/** Two pictures for feed stories, picture-a.png and picture-b.png (640 × 360), in a fresh folder. */
export async function makePictures() {
  const dir = mkdtempSync(join(tmpdir(), 'velmorant-pictures-'));
  await Promise.all([
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=640x360', '-frames:v', '1', 'picture-a.png'], dir),
    ffmpeg(['-f', 'lavfi', '-i', 'mandelbrot=size=640x360', '-frames:v', '1', 'picture-b.png'], dir),
  ]);
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

const types = {
  '.mp4': 'video/mp4',
  '.webm': 'video/webm',
  '.m3u8': 'application/vnd.apple.mpegurl',
  '.ts': 'video/mp2t',
  '.png': 'image/png',
};

/** Answers a request with a file, a byte range of it when one is asked for. */
export function sendFile(req, res, file) {
  let size;
  try {
    size = statSync(file).size;
  } catch {
    res.writeHead(404).end();
    return;
  }
  const headers = {
    'Content-Type': types[extname(file)] ?? 'application/octet-stream',
    'Accept-Ranges': 'bytes',
    'Access-Control-Allow-Origin': '*',
    'Cache-Control': 'no-store',
  };
  const range = /^bytes=(\d*)-(\d*)$/.exec(req.headers.range ?? '');
  if (range && (range[1] !== '' || range[2] !== '')) {
    const start = range[1] === '' ? Math.max(0, size - Number(range[2])) : Number(range[1]);
    const end = range[1] !== '' && range[2] !== '' ? Math.min(size - 1, Number(range[2])) : size - 1;
    if (start > end || start >= size) {
      res.writeHead(416, { 'Content-Range': `bytes */${size}` }).end();
      return;
    }
    res.writeHead(206, { ...headers, 'Content-Range': `bytes ${start}-${end}/${size}`, 'Content-Length': end - start + 1 });
    createReadStream(file, { start, end }).pipe(res);
    return;
  }
  res.writeHead(200, { ...headers, 'Content-Length': size });
  createReadStream(file).pipe(res);
}

/** A live MPEG-TS answer: ffmpeg encodes in real time and its output goes out in chunks. */
function sendLive(req, res, encoders) {
  res.writeHead(200, { 'Content-Type': 'video/mp2t', 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' });
  const encoder = spawn('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-re', ...source, ...h264, '-tune', 'zerolatency',
    '-f', 'mpegts', '-'], { stdio: ['ignore', 'pipe', 'ignore'] });
  encoders.add(encoder);
  encoder.stdout.pipe(res);
  const stop = () => {
    encoders.delete(encoder);
    encoder.kill('SIGKILL');
  };
  encoder.once('exit', () => encoders.delete(encoder));
  res.once('close', stop);
}

/**
 * Serves the media folder on 127.0.0.1 (on `port`, or a free one): every file by its path, and
 * /live.ts as a live stream. Requests are recorded. Resolves with {port, url(path), requests, stop}.
 */
export async function mediaServer(dir, { port = 0, routes = {} } = {}) {
  const requests = [];
  const encoders = new Set();
  const server = createServer((req, res) => {
    const { pathname } = new URL(req.url, 'http://127.0.0.1');
    requests.push({ path: pathname, range: req.headers.range ?? null, at: Date.now() });
    if (routes[pathname]) return routes[pathname](req, res);
    if (pathname === '/live.ts') return sendLive(req, res, encoders);
    const file = join(dir, pathname);
    if (!file.startsWith(dir + '/')) return res.writeHead(403).end();
    sendFile(req, res, file);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const bound = server.address().port;
  return {
    port: bound,
    url: (path) => `http://127.0.0.1:${bound}${path}`,
    requests,
    /** Closes the server and cuts every answer in flight, live streams included. */
    stop: () =>
      new Promise((resolve) => {
        for (const encoder of encoders) encoder.kill('SIGKILL');
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}

/** A loopback port that nothing listens on (yet). */
export async function freePort() {
  const probe = createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}
