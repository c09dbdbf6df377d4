// Live pages of the kind a wall shows, on loopback, for web-page widgets: a clock that sets a line
// of text to toLocaleTimeString() once a second (as countless clocks, dashboards and news pages
// do), and a list that adds a row and removes the oldest once a second. Each page, once its script
// runs, tells the server so: `shown` keeps, per widget, the times at which its page came up.
import { createServer } from 'node:http';

const report = (id) => `fetch('/shown?id=${id}');`;
const pages = {
  clock: (id) => `<h1 style="font:600 28px sans-serif">Studio clock</h1><p id="t" style="font:48px monospace"></p>
    <script>${report(id)}setInterval(() => (document.getElementById('t').textContent = new Date().toLocaleTimeString()), 1000);</script>`,
  rows: (id) => `<h1 style="font:600 28px sans-serif">On air next</h1><ul id="l" style="font:18px sans-serif"></ul>
    <script>${report(id)}let n = 0; setInterval(() => { const l = document.getElementById('l'); const li = document.createElement('li');
      li.textContent = 'Item ' + ++n + ' at ' + Date.now(); l.prepend(li); while (l.children.length > 20) l.lastChild.remove(); }, 1000);</script>`,
};

/** Starts the server; resolves with {items (the widgets of `kinds`, in order), shown, stop}. */
export async function livePages(kinds) {
  const shown = new Map(); // widget id → [ms since the epoch]
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const id = url.searchParams.get('id');
    if (url.pathname === '/shown') {
      if (!shown.has(id)) shown.set(id, []);
      shown.get(id).push(Date.now());
      return res.end();
    }
    const page = pages[url.pathname.slice(1)];
    if (!page) {
      res.statusCode = 404;
      return res.end();
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(`<!doctype html><html><body>${page(id)}</body></html>`);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}`;
  const items = kinds.map((kind, i) => ({ id: `p${i + 1}`, kind: 'html', title: kind, url: `${base}/${kind}?id=p${i + 1}` }));
  return {
    items,
    shown,
    stop: () => {
      server.closeAllConnections();
      server.close();
    },
  };
}
