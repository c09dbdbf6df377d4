// The whole update in the real program under Xvfb: the check against a loopback HTTPS update
// server (an openssl-made authority named in the deployment settings), the download of a real
// package from dpkg-deb, its hand-over through the real xdg-open to the desktop entry that takes
// Debian packages, and the exit with code 0.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { colours, launch, screenshot, startDisplay, visibleWindows, waitFor } from './app.js';
import { authority } from './tls.js';

const quiet = { stdio: 'ignore' };

/** A real Debian package of the next release. */
function makeDeb(dir) {
  const root = join(dir, 'deb-root');
  mkdirSync(join(root, 'DEBIAN'), { recursive: true });
  writeFileSync(join(root, 'DEBIAN/control'), 'Package: velmorant-dashboard\nVersion: 35.10.31\nArchitecture: all\n' +
    'Maintainer: Velmorant Tests <tests@example.invalid>\nDescription: Velmorant Dashboard update for the tests\n');
  const deb = join(dir, 'velmorant-dashboard_35.10.31_all.deb');
  execFileSync('dpkg-deb', ['--root-owner-group', '-Zgzip', '--build', root, deb], quiet);
  return readFileSync(deb);
}

/** The desktop entry for Debian packages in the program's XDG folders: it records what it got. */
function installOpener(home) {
  const record = join(home, 'opened.txt');
  const script = join(home, 'record-opened.sh');
  writeFileSync(script, `#!/bin/sh\nsum=$(sha256sum "$1" | cut -d' ' -f1)\nprintf '%s\\n%s\\n' "$1" "$sum" > '${record}.tmp' && mv '${record}.tmp' '${record}'\n`);
  chmodSync(script, 0o700);
  mkdirSync(join(home, '.local/share/applications'), { recursive: true });
  mkdirSync(join(home, '.config'), { recursive: true });
  writeFileSync(join(home, '.local/share/applications/velmorant-test-installer.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test installer\nExec=${script} %f\n` +
    'MimeType=application/vnd.debian.binary-package;\nNoDisplay=true\n');
  writeFileSync(join(home, '.config/mimeapps.list'),
    '[Default Applications]\napplication/vnd.debian.binary-package=velmorant-test-installer.desktop\n');
  return record;
}

test('an offered update is downloaded, checked, handed to the installer and the program exits 0', async (t) => {
  const home = mkdtempSync(join(tmpdir(), 'velmorant-e2e-update-'));
  const tls = authority(home);
  const deb = makeDeb(home);
  const sha = createHash('sha256').update(deb).digest('hex');
  const requests = [];
  const server = createServer({ cert: tls.cert, key: tls.key }, (req, res) => {
    requests.push(req.url);
    if (req.url === '/updates/dashboard/version.txt') {
      res.setHeader('Content-Type', 'text/plain');
      return res.end(`35.10.31\r\nhttps://127.0.0.1:${server.address().port}/pool/velmorant-dashboard_35.10.31_all.deb\r\n${sha.toUpperCase()}\r\n`);
    }
    if (req.url === '/pool/velmorant-dashboard_35.10.31_all.deb') {
      res.setHeader('Content-Type', 'application/vnd.debian.binary-package');
      return res.end(deb);
    }
    res.statusCode = 404;
    res.end('not found');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  t.after(() => server.close());
  const base = `https://127.0.0.1:${server.address().port}`;
  const cfg = join(home, 'deployment.cfg');
  writeFileSync(cfg, `UPDATE_VERSION_URL=${base}/updates/dashboard/version.txt\n` +
    `UPDATE_INSTALLER_URL=${base}/updates/dashboard/Velmorant_Dashboard_Setup.deb\nTLS_CA_FILE=${tls.ca}\n`);
  const record = installOpener(home);
  const tmp = join(home, 'tmp');
  mkdirSync(tmp);

  const x = await startDisplay();
  t.after(() => x.stop());
  const app = await launch({
    display: x.display,
    home,
    settings: { dashboardSeeded: true },
    env: { VELMORANT_DEPLOYMENT_CFG: cfg, TMPDIR: tmp, BROWSER: 'false', XDG_CURRENT_DESKTOP: '' },
  });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'visible window' });

  const status = await app.invoke('check_update');
  assert.deepEqual(Object.keys(status), ['available', 'current', 'latest', 'url', 'sha256', 'service']);
  assert.deepEqual(status, {
    available: true,
    current: '35.1030',
    latest: '35.10.31',
    url: `${base}/pool/velmorant-dashboard_35.10.31_all.deb`,
    sha256: sha.toUpperCase(),
    service: true,
  });
  // The frame is painted before the update ends the program.
  await waitFor(() => app.eval(`!!document.querySelector('.shell .content')`), { timeout: 20000, what: 'the frame' });
  await waitFor(() => colours(screenshot(x.display, 'update-before-install.png'), { y: 50, height: 700 }) > 20, {
    timeout: 20000,
    step: 250,
    what: 'the painted wall',
  });
  // Not offered: refused before any download.
  await assert.rejects(app.invoke('run_update', { url: `${base}/pool/other.deb`, sha256: sha }),
    /not those the last update check offered/);
  assert.equal(requests.filter((u) => u.startsWith('/pool/')).length, 0);

  app.invoke('run_update', { url: status.url, sha256: status.sha256 }).catch(() => {});
  const exit = await app.waitExit(30000);
  assert.equal(exit.code, 0);
  assert.equal(requests.filter((u) => u.startsWith('/pool/')).length, 1);

  const [folder] = readdirSync(tmp);
  assert.match(folder, /^velmorant-update-/);
  assert.equal(statSync(join(tmp, folder)).mode & 0o777, 0o700);
  const saved = join(tmp, folder, 'velmorant-dashboard_35.10.31_all.deb');
  assert.equal(statSync(saved).mode & 0o777, 0o600);
  const [path, sum] = (await waitFor(() => { try { return readFileSync(record, 'utf8'); } catch { return null; } },
    { what: 'the installer record' })).trim().split('\n');
  assert.equal(path, saved);
  assert.equal(sum, sha);
});
