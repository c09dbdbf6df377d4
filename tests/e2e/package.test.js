// The Debian package that tools/package.sh writes: its fields and files, and the program it carries,
// unpacked and started, shows its window with the built-in icon under the name the desktop entry
// gives, and closes with 0. The distribution's checkers (lintian, appstreamcli,
// desktop-file-validate) find nothing to warn about in it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD, ROOT, colours, launch, requestClose, screenshot, startDisplay, visibleWindows, waitFor } from './app.js';

const version = JSON.parse(readFileSync(join(ROOT, 'package.json'), 'utf8')).version;
const deb = join(BUILD, `velmorant-dashboard_${version}_amd64.deb`);
const field = (name) => execFileSync('dpkg-deb', ['-f', deb, name]).toString().trim();

test('the package and the program it installs', async (t) => {
  assert.ok(existsSync(deb), `${deb} is missing: run tools/package.sh`);
  assert.equal(field('Package'), 'velmorant-dashboard');
  assert.equal(field('Version'), version);
  assert.equal(field('Architecture'), 'amd64');
  assert.match(field('Depends'), /libwebkit2gtk-4\.1-0/);
  const files = execFileSync('dpkg-deb', ['-c', deb])
    .toString()
    .split('\n')
    .filter((l) => l && !l.startsWith('d'))
    .map((l) => l.split(/\s+/).at(-1))
    .sort();
  assert.deepEqual(files, [
    './usr/bin/velmorant-dashboard',
    './usr/share/applications/velmorant-dashboard.desktop',
    './usr/share/doc/velmorant-dashboard/LICENSE.txt',
    './usr/share/doc/velmorant-dashboard/changelog.gz',
    './usr/share/doc/velmorant-dashboard/copyright',
    './usr/share/icons/hicolor/128x128/apps/velmorant-dashboard.png',
    './usr/share/icons/hicolor/256x256/apps/velmorant-dashboard.png',
    './usr/share/icons/hicolor/32x32/apps/velmorant-dashboard.png',
    './usr/share/man/man1/velmorant-dashboard.1.gz',
    './usr/share/metainfo/de.brenquista.velmorant.dashboard.metainfo.xml',
  ]);

  const root = mkdtempSync(join(tmpdir(), 'velmorant-deb-'));
  execFileSync('dpkg-deb', ['-x', deb, root]);
  for (const size of [32, 128, 256]) {
    const png = join(root, `usr/share/icons/hicolor/${size}x${size}/apps/velmorant-dashboard.png`);
    assert.equal(execFileSync('identify', ['-format', '%wx%h %[channels]', png]).toString(), `${size}x${size} srgba`);
  }
  const entry = Object.fromEntries(
    readFileSync(join(root, 'usr/share/applications/velmorant-dashboard.desktop'), 'utf8')
      .split('\n')
      .filter((l) => l.includes('='))
      .map((l) => l.split(/=(.*)/s).slice(0, 2)),
  );
  assert.equal(entry.Type, 'Application');
  assert.equal(entry.Exec, 'velmorant-dashboard');
  assert.equal(entry.Icon, 'velmorant-dashboard');
  assert.match(readFileSync(join(root, 'usr/share/doc/velmorant-dashboard/LICENSE.txt'), 'utf8'), /^VELMORANT DASHBOARD/);

  // The unpacked program itself, on a loopback wall.
  const x = await startDisplay({ wm: true });
  t.after(() => x.stop());
  const app = await launch({ display: x.display, binary: join(root, 'usr/bin/velmorant-dashboard') });
  t.after(() => app.stop());
  const [win] = await waitFor(() => visibleWindows(x.display).length === 1 && visibleWindows(x.display), {
    what: 'the window',
  });
  const props = execFileSync('xprop', ['-id', win, 'WM_CLASS', '_NET_WM_ICON'], {
    env: { ...process.env, DISPLAY: x.display },
  }).toString();
  assert.match(props, new RegExp(`WM_CLASS\\(STRING\\) = "${entry.StartupWMClass}"`));
  assert.match(props, /Icon \(32 x 32\)/);
  // The packaged interface gets past its splash to the wall with its top bar's wordmark (and the
  // title bar shows the icon).
  await waitFor(() => colours(screenshot(x.display, 'package-window.png'), { x: 10, y: 50, width: 230, height: 40 }) > 10, {
    step: 250,
    what: 'the wall',
  });
  requestClose(x.display);
  const r = await app.waitExit(5000);
  assert.equal(r.code, 0);
});

test("the distribution's checkers find no fault in the package", () => {
  assert.ok(existsSync(deb), `${deb} is missing: run tools/package.sh`);
  const run = (cmd, ...args) => {
    const r = spawnSync(cmd, args, { encoding: 'utf8' });
    if (r.error) throw r.error;
    return { code: r.status, out: (r.stdout + r.stderr).trim() };
  };
  const lint = run('lintian', '--allow-root', '--fail-on', 'error,warning', deb);
  assert.deepEqual([lint.code, lint.out.split('\n').filter((l) => /^[EW]: /.test(l))], [0, []], lint.out);

  const root = mkdtempSync(join(tmpdir(), 'velmorant-deb-'));
  execFileSync('dpkg-deb', ['-x', deb, root]);
  const metainfo = run('appstreamcli', 'validate', '--no-net', '--pedantic',
    join(root, 'usr/share/metainfo/de.brenquista.velmorant.dashboard.metainfo.xml'));
  assert.equal(metainfo.code, 0, metainfo.out);
  assert.match(metainfo.out, /^✔ Validation was successful\.$/);
  assert.deepEqual(run('desktop-file-validate', join(root, 'usr/share/applications/velmorant-dashboard.desktop')), { code: 0, out: '' });

  // The copyright file ends with the program's own licence, word for word.
  const copyright = readFileSync(join(root, 'usr/share/doc/velmorant-dashboard/copyright'), 'utf8');
  const eula = readFileSync(join(ROOT, 'LICENSE.txt'), 'utf8').trimEnd().split('\n').map((l) => (l.trim() ? ` ${l}` : ' .'));
  assert.ok(copyright.endsWith(`\nLicense: LicenseRef-Velmorant-EULA\n${eula.join('\n')}\n`), 'the licence closes the copyright file');
  const changelog = execFileSync('gzip', ['-dc', join(root, 'usr/share/doc/velmorant-dashboard/changelog.gz')]).toString();
  assert.match(changelog, new RegExp(`^velmorant-dashboard \\(${version.replaceAll('.', '\\.')}\\) `));
  const page = execFileSync('man', ['-l', join(root, 'usr/share/man/man1/velmorant-dashboard.1.gz')], {
    env: { ...process.env, MANWIDTH: '100', MAN_KEEP_FORMATTING: '' },
  }).toString();
  for (const heading of ['OPTIONS', 'FILES', 'ENVIRONMENT', 'EXIT STATUS']) assert.match(page, new RegExp(`^${heading}$`, 'm'));
  assert.match(page, /VELMORANT_DEPLOYMENT_CFG/);
});
