// Harness for the web widget host under Xvfb: the test host (the core on the real GTK shell,
// driven over standard input, its main view a plain page of one colour), loopback page servers
// that record every request, and the bounding box and the share of a colour on a screenshot.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD, failOnOutside, programEnv, waitFor } from './app.js';

/** Starts the test host on the display; resolves once its set-up is done. */
export async function startHost(display) {
  const home = mkdtempSync(join(tmpdir(), 'velmorant-webhost-'));
  const child = spawn(join(BUILD, 'velmorant-e2e-host'), [], {
    env: programEnv(home, display),
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const answers = new Map();
  let buffer = '';
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  child.stdout.on('data', (d) => {
    buffer += d;
    for (let nl; (nl = buffer.indexOf('\n')) >= 0; ) {
      const line = buffer.slice(0, nl);
      buffer = buffer.slice(nl + 1);
      try {
        const msg = JSON.parse(line);
        answers.get(msg.id)?.(msg);
      } catch {}
    }
  });
  const ready = new Promise((res, rej) => {
    answers.set('ready', res);
    child.once('exit', (code) => rej(new Error(`host exited ${code}: ${stderr}`)));
  });
  await ready;
  let next = 1;
  const host = {
    home,
    pid: child.pid,
    get stderr() {
      return stderr;
    },
    call(cmd, args = {}, timeout = 15000) {
      const id = next++;
      return new Promise((res, rej) => {
        const t = setTimeout(() => rej(new Error(`${cmd}: no answer`)), timeout);
        answers.set(id, (msg) => {
          clearTimeout(t);
          answers.delete(id);
          'err' in msg ? rej(msg.err) : res(msg.ok);
        });
        child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
      });
    },
    async stop() {
      child.stdin.end();
      if (child.exitCode === null) child.kill('SIGKILL');
      failOnOutside([home]);
    },
  };
  return host;
}

/**
 * One HTTP server listening on several loopback addresses (same port), answering from `routes`
 * (path → (req, res, url) handler) and recording every request.
 */
export async function pageServer(addresses, routes) {
  const requests = [];
  const handler = (req, res) => {
    const url = new URL(req.url, `http://${req.headers.host}`);
    requests.push({ host: req.headers.host, path: url.pathname, query: url.search, headers: req.headers });
    const route = routes[url.pathname];
    if (!route) {
      res.statusCode = 404;
      return res.end('not found');
    }
    route(req, res, url);
  };
  const servers = [];
  let port = 0;
  for (const address of addresses) {
    const s = createServer(handler);
    await new Promise((r) => s.listen(port, address, r));
    port = s.address().port;
    servers.push(s);
  }
  return {
    port,
    requests,
    find: (pred) => requests.find(pred),
    stop() {
      for (const s of servers) {
        s.closeAllConnections?.();
        s.close();
      }
    },
  };
}

export function html(res, body, head = '') {
  res.setHeader('Content-Type', 'text/html; charset=utf-8');
  res.end(`<!doctype html><html><head>${head}</head><body style="margin:0">${body}</body></html>`);
}

/** The bounding box {x, y, width, height} of the pixels of exactly one colour, or null. */
export function colourBox(file, colour) {
  const out = execFileSync('convert', [
    file, '-fill', 'black', '+opaque', colour, '-fill', 'white', '-opaque', colour,
    '-format', '%@', 'info:',
  ]).toString().trim();
  const m = out.match(/^(\d+)x(\d+)\+(\d+)\+(\d+)$/);
  if (!m) return null;
  const [width, height, x, y] = m.slice(1).map(Number);
  // An image without the colour trims to nothing and reports the whole canvas or 0 × 0.
  const count = Number(
    execFileSync('convert', [file, '-fill', 'black', '+opaque', colour, '-fill', 'white', '-opaque', colour,
      '-format', '%[fx:mean*w*h]', 'info:']).toString().trim(),
  );
  return count >= 1 ? { x, y, width, height } : null;
}

/** The share (0 to 1) of a rectangle of a screenshot that is `colour`, or within `fuzz` (a percentage) of it. */
export function colourShare(file, { x, y, width, height }, colour, fuzz = 0) {
  return Number(
    execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '+repage', '-fuzz', `${fuzz}%`, '-fill', 'black',
      '+opaque', colour, '-fill', 'white', '-opaque', colour, '-format', '%[fx:mean]', 'info:']).toString().trim(),
  );
}

export { waitFor };
