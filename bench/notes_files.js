// Notes and file panel figures: the core's own share of notes_write and file_read, then in the
// real program under Xvfb notes_write of 1 and 8 MiB as the page sees it, file_read of an 8 MiB
// picture until the page has decoded it, a write of that picture until its panel shows it anew
// and how long the next command then waits, and the delay from a write of a watched file to the
// new text in its panel (median of 20 writes). Prints figures only.
//   node bench/notes_files.js
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD, launch, startDisplay, waitFor, sleep } from '../tests/e2e/app.js';

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const ms = (v) => `${v.toFixed(1)} ms`;

const core = execFileSync(join(BUILD, 'core_tests'), ['--gtest_also_run_disabled_tests', '--gtest_filter=NotesBench.*']);
for (const line of core.toString().split('\n')) if (/^(core|  and)/.test(line)) console.log(line);

const home = mkdtempSync(join(tmpdir(), 'velmorant-bench-notes-'));
const dir = join(home, 'files');
mkdirSync(dir);
const watched = join(dir, 'watched.txt');
writeFileSync(watched, 'start\n');
// Noise does not compress: a picture just under 8 MiB.
const picture = join(dir, 'noise.png');
execFileSync('convert', ['-size', '1650x1650', 'xc:', '+noise', 'Random', '-depth', '8', picture]);
// The picture panel's file, written over with one of two such pictures in turn.
const panelPicture = join(dir, 'panel.png');
const other = join(dir, 'other.png');
execFileSync('convert', ['-size', '1650x1650', 'xc:', '+noise', 'Random', '-depth', '8', other]);
const versions = [readFileSync(other), readFileSync(picture)];
writeFileSync(panelPicture, versions[1]);

const x = await startDisplay();
const app = await launch({
  display: x.display,
  home,
  settings: {
    dashboardSeeded: true,
    widgets: {
      count: 2,
      items: [
        { id: 'w1', kind: 'file', filePath: watched },
        { id: 'w2', kind: 'file', filePath: panelPicture },
      ],
    },
  },
});
try {
  await waitFor(() => app.eval(`document.querySelector('.file pre')?.textContent === 'start\\n'`), { timeout: 30000, what: 'the panel' });

  // Each save names the text it replaces, as the notes panel does: the one saved before it.
  for (const mib of [1, 8]) {
    const times = await app.eval(`(async () => {
      const sha256 = async (text) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256',
        new TextEncoder().encode(text))), (b) => b.toString(16).padStart(2, '0')).join('');
      const path = ${JSON.stringify(join(home, 'bench.html'))};
      const html = '<p>' + 'a'.repeat(${mib} * 1048576 - 7) + '</p>';
      const readSha256 = await sha256(await window.__e2eInvoke('notes_read', { path }));
      await window.__e2eInvoke('notes_write', { path, html, readSha256 });
      const known = await sha256(html);
      const times = [];
      for (let i = 0; i < 5; i++) {
        const t = performance.now();
        await window.__e2eInvoke('notes_write', { path, html, readSha256: known });
        times.push(performance.now() - t);
      }
      return times;
    })()`, 60000);
    console.log(`notes_write ${mib} MiB           median ${ms(median(times))} of 5 (${times.map((t) => t.toFixed(0)).join(', ')})`);
  }

  const size = statSync(picture).size;
  // Each round: the answer's arrival, then the picture decoded; and, as the reference, decoding
  // the same data address alone. A round starts once a short command is answered: after each load
  // of an 11 MB address WebKit keeps the program's main thread busy for a while (it converts the
  // address to UTF-8 there), and the next call would wait for it.
  const rounds = await app.eval(`(async () => {
    const rounds = [];
    for (let i = 0; i < 5; i++) {
      await window.__e2eInvoke('app_version');
      const t = performance.now();
      const content = await window.__e2eInvoke('file_read', { path: ${JSON.stringify(picture)} });
      const answered = performance.now() - t;
      const img = new Image();
      img.src = content.dataUrl;
      await img.decode();
      const shown = performance.now() - t;
      const t2 = performance.now();
      const again = new Image();
      again.src = content.dataUrl;
      await again.decode();
      rounds.push({ answered, shown, alone: performance.now() - t2 });
    }
    return rounds;
  })()`, 60000);
  const shown = rounds.map((r) => r.shown);
  console.log(`file_read ${(size / 1048576).toFixed(2)} MiB picture  median ${ms(median(shown))} of 5 until decoded (${shown.map((t) => t.toFixed(0)).join(', ')}); was 651 ms, goal <= 250 ms`);
  console.log(`  of which the answer          median ${ms(median(rounds.map((r) => r.answered)))}`);
  console.log(`  decoding the same address alone median ${ms(median(rounds.map((r) => r.alone)))} (reference)`);

  // The picture panel: each write of its file with the other picture, until the panel shows it
  // (its address changes and it is decoded); then how long a short command waits.
  await waitFor(() => app.eval(`!!document.querySelector('.file img')?.complete`), { timeout: 30000, what: 'the picture' });
  const panel = [];
  for (let i = 0; i < 5; i++) {
    await app.invoke('app_version');
    await app.eval(`(() => {
      const img = document.querySelector('.file img');
      window.__picture = { before: img.src, shown: null };
      new MutationObserver((_, observer) => {
        const now = document.querySelector('.file img');
        if (!now || now.src === window.__picture.before) return;
        observer.disconnect();
        now.decode().then(() => (window.__picture.shown = Date.now()));
      }).observe(document.querySelector('.file:has(img)'), { subtree: true, childList: true, attributes: true });
      return true;
    })()`);
    const at = Date.now();
    writeFileSync(panelPicture, versions[i % 2]);
    const shown = await waitFor(() => app.eval(`window.__picture.shown`), { timeout: 20000, step: 5, what: 'the picture anew' });
    const t = Date.now();
    await app.invoke('app_version');
    panel.push({ shown: shown - at, next: Date.now() - t });
  }
  console.log(`picture written to its panel showing it  median ${ms(median(panel.map((p) => p.shown)))} of 5 (${panel.map((p) => p.shown).join(', ')}); goal <= 250 ms`);
  console.log(`  the next command then waited     median ${ms(median(panel.map((p) => p.next)))} (${panel.map((p) => p.next).join(', ')})`);

  // Each change of the panel's text, with the time the page saw it.
  await app.eval(`(() => {
    window.__seen = [];
    const panel = document.querySelector('.file:has(pre)');
    new MutationObserver(() => {
      const text = panel.querySelector('pre')?.textContent;
      if (text) window.__seen.push({ text, at: Date.now() });
    }).observe(panel, { subtree: true, childList: true, characterData: true });
  })()`);
  const delays = [];
  for (let i = 1; i <= 20; i++) {
    await sleep(700);
    const text = `write ${i}\n`;
    const at = Date.now();
    writeFileSync(watched, text);
    const seen = await waitFor(
      () => app.eval(`window.__seen.find((s) => s.text === ${JSON.stringify(text)})?.at ?? null`),
      { timeout: 10000, step: 10, what: text },
    );
    delays.push(seen - at);
  }
  console.log(`write to panel               median ${ms(median(delays))} of 20 (min ${Math.min(...delays)}, max ${Math.max(...delays)})`);
} finally {
  await app.stop();
  x.stop();
}
