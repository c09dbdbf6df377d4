// The update button's manual check in chromium, answered by the real core: each check_update runs
// velmorant-invoke against a loopback update server, one that refuses, or no deployment file at
// all. A check that read no version says it failed, one without any deployment file that there is
// no update service; only one that read the running version says the program is up to date.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { authority } from '../e2e/tls.js';
import { runCore } from './core.js';
import { openApp } from './harness.js';
import { shownToasts, toastMark } from './ui.js';
const failed = 'Update check failed - please try again later.';
const upToDate = 'You are up to date';
const noService = 'No update service is set up for this installation.';

/** A loopback HTTPS update server: `answer` gives the status and body of each request. */
async function updateServer(tls, answer) {
  const server = createServer({ cert: tls.cert, key: tls.key }, (req, res) => {
    const [status, body] = answer(req.url);
    res.writeHead(status, { 'Content-Type': 'text/plain' }).end(body);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { base: `https://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

/** A port on loopback that nothing listens on: connections to it are refused. */
async function refusingPort() {
  const server = createServer({});
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

/** check_update of the real core, with this deployment file (or none when `cfg` is null). */
function coreCheck(cfg) {
  const home = mkdtempSync(join(tmpdir(), 'velmorant-update-check-'));
  const file = join(home, 'deployment.cfg');
  if (cfg !== null) writeFileSync(file, cfg);
  return () => runCore(home, 'check_update', {}, { VELMORANT_DEPLOYMENT_CFG: file });
}

const deployment = (base, tls) =>
  `UPDATE_VERSION_URL=${base}/updates/dashboard/version.txt\n` +
  `UPDATE_INSTALLER_URL=${base}/updates/dashboard/Setup.deb\nTLS_CA_FILE=${tls.ca}\n`;

test('a manual check that read no version says it failed, one without an update service says so, one that read the running version says up to date', async (t) => {
  const tls = authority(mkdtempSync(join(tmpdir(), 'velmorant-update-tls-')));
  const server = await updateServer(tls, (url) =>
    url === '/updates/dashboard/version.txt' ? [200, '35.1030\n'] : [503, 'down for maintenance'],
  );
  t.after(() => server.close());
  const broken = await updateServer(tls, () => [503, 'down for maintenance']);
  t.after(() => broken.close());
  const refused = `https://127.0.0.1:${await refusingPort()}`;

  const cases = [
    ['refused', 'the update server refuses the connection', deployment(refused, tls), 'error', failed],
    ['unavailable', 'the update server answers 503', deployment(broken.base, tls), 'error', failed],
    ['none', 'no deployment file', null, 'info', noService],
    ['current', 'the version file names the running version', deployment(server.base, tls), 'success', upToDate],
  ];
  for (const [name, what, cfg, kind, text] of cases) {
    await t.test(what, async () => {
      const check = coreCheck(cfg);
      const app = await openApp({ commands: { check_update: () => check() }, wait: '.bottombar .update.check' });
      const { page } = app;
      try {
        // The start-up check has shown nothing; the manual one shows its one toast.
        assert.equal(await page.locator('.toast').count(), 0);
        await page.click('.bottombar .update.check');
        await page.waitForSelector(`.toast.${kind}`);
        assert.deepEqual(await shownToasts(page), [[kind, text]]);
        const replies = app.callsOf('check_update').map((c) => c.reply.ok.latest);
        assert.deepEqual(replies, name === 'current' ? ['35.1030', '35.1030'] : ['', '']);
        // The button offers the check again.
        assert.equal(await page.locator('.bottombar .update.check').textContent(), 'Check for Update');
        // Photographed once the toast has flown in: its mark red for a failure, green for success.
        const [r, g] = await toastMark(app, `update-check-${name}`);
        if (kind === 'error') assert.ok(r > g + 100, `mark colour ${r},${g}`);
        if (kind === 'success') assert.ok(g > r + 60, `mark colour ${r},${g}`);
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });
  }
});
