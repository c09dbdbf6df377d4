// The real program at its limits: what it tries beyond loopback is refused and reported, command
// arguments nested too deep or too large are refused with the reason (however deep: the page's
// own invoke answers them all), a large message holds up no command sent after it, large messages
// are answered in the order they were sent, and a later launch does not hang on a running
// instance that is stuck.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { colours, launch, settingsDir, startDisplay, visibleWindows, waitFor, screenshot } from './app.js';

const deep = (levels) => {
  let v = 1;
  for (let i = 0; i < levels; i++) v = { a: v };
  return v;
};

// The page's own invoke: the lazily loaded window module imports it from the page's main script,
// whose module the page runs (an import of the same address gives that same module).
const pageInvoke = `(async () => {
  const main = document.querySelector('script[type=module][src]').src;
  const chunk = (await (await fetch(main)).text()).match(/window-[\\w-]+\\.js/)[0];
  const imported = (await (await fetch(new URL(chunk, main))).text()).match(/import\\{(\\w+) as \\w+\\}from"\\.\\/index-/)[1];
  return (await import(main))[imported];
})()`;

test('limits of the running program', async (t) => {
  const x = await startDisplay();
  t.after(() => x.stop());
  const app = await launch({ display: x.display });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'visible window' });
  // The seeded loopback wall comes up under the guard.
  const wall = `!!document.querySelector('.dv-sash') && !document.querySelector('.splash')`;
  await waitFor(() => app.eval(wall), { what: 'the wall' });
  await waitFor(() => colours(screenshot(x.display, 'limits-wall.png'), { y: 50, height: 700 }) > 20, {
    step: 250,
    what: 'the painted wall',
  });

  // Both halves' traffic meets the guard: the web views' (to a documentation-only address) and
  // the core's own (to a name).
  const fetched = await app.eval(`fetch('http://192.0.2.1/page').then(() => 'answered', (e) => 'refused')`);
  assert.equal(fetched, 'refused');
  assert.deepEqual([...new Set(app.takeOutside())], ['address 192.0.2.1:80']);
  await assert.rejects(app.invoke('fetch_rss', { url: 'http://example.org/feed.xml' }), /Could not load or parse RSS feed/);
  assert.deepEqual([...new Set(app.takeOutside())], ['name example.org']);

  // A settings patch nested deeper than any stored document may be is refused, and changes nothing.
  const file = join(settingsDir(app.home), 'settings.json');
  const stored = readFileSync(file, 'utf8');
  const TOO_DEEP = 'malformed command message: nested deeper than 256 levels';
  await assert.rejects(app.invoke('save_settings', { settings: { notes: deep(300) } }), (e) => e === TOO_DEEP);
  assert.equal(readFileSync(file, 'utf8'), stored);
  // Through the page's own invoke every message is answered, however deep (WebKit does not carry
  // one 200,000 levels deep at all); the core refuses a deep one that reaches it before writing
  // it out.
  const answers = await app.eval(`(async () => {
    const invoke = await ${pageInvoke};
    const nested = (levels) => { let v = 1; for (let i = 0; i < levels; i++) v = [v]; return v; };
    const answer = (p) => Promise.race([
      p.then((v) => 'answered ' + v, (e) => 'refused: ' + e),
      new Promise((r) => setTimeout(() => r('pending after 20 s'), 20000)),
    ]);
    return [
      await answer(invoke('app_version', { pad: nested(200000) })),
      await answer(invoke('app_version', { pad: nested(600) })),
      await answer(invoke('app_version', { pad: nested(254) })),
      await answer(window.__e2eInvoke('app_version', { pad: nested(20000) })),
    ];
  })()`, 90000);
  assert.deepEqual(answers, [`refused: ${TOO_DEEP}`, `refused: ${TOO_DEEP}`, 'answered 35.1030', `refused: ${TOO_DEEP}`]);

  // A message larger than the largest the page sends (a settings document at the file's 64 MiB
  // limit), counted as its JSON text, is refused before it is read; one just inside is read, on
  // the side: a short command sent after it is answered first. Each answer is the command's own
  // (app_version takes any arguments).
  const sizes = await app.eval(`(async () => {
    const order = [];
    const call = (name, args) => window.__e2eInvoke(name, args).then((v) => (order.push(name), v), (e) => (order.push(name), 'refused: ' + e));
    const over = await call('app_version', { pad: 'x'.repeat(66 * 1024 * 1024) });
    // 12 Mi characters, each written as the six of its escape: 72 MiB of text.
    const escaped = await call('app_version', { pad: '\\u0001'.repeat(12 * 1024 * 1024) });
    order.length = 0;
    const large = call('app_version', { pad: 'x'.repeat(32 * 1024 * 1024) });
    const small = call('plugin:window|is_fullscreen', {});
    return { over, escaped, large: await large, small: await small, order };
  })()`, 120000);
  assert.deepEqual(sizes, {
    over: 'refused: command message refused: larger than 65 MiB',
    escaped: 'refused: command message refused: larger than 65 MiB',
    large: '35.1030',
    small: false,
    order: ['plugin:window|is_fullscreen', 'app_version'],
  });
  assert.equal(readFileSync(file, 'utf8'), stored);

  // Two large messages in flight: the first, 30 MiB of escaped characters, takes far longer to
  // parse than the second, just large enough to be parsed on the side; both are answered, in the
  // order they were sent.
  const inTurn = await app.eval(`(async () => {
    const order = [];
    const call = (name, args) => window.__e2eInvoke('app_version', args).then((v) => (order.push(name), v), (e) => (order.push(name), 'refused: ' + e));
    const first = call('first', { pad: '\\n'.repeat(15 * 1024 * 1024) });
    const second = call('second', { pad: 'x'.repeat(300 * 1024) });
    return { answers: [await first, await second], order };
  })()`, 120000);
  assert.deepEqual(inTurn, { answers: ['35.1030', '35.1030'], order: ['first', 'second'] });

  // A running instance that is stuck (stopped) does not hold a later launch: it gives up after
  // its bounded wait, says so, and ends with 0 without a window of its own.
  app.child.kill('SIGSTOP');
  try {
    const second = await launch({ display: x.display, home: app.home });
    const r = await second.waitExit(20000);
    assert.equal(r.code, 0);
    assert.match(second.stderr, /^Velmorant Dashboard is already running but did not answer within 5 seconds\.$/m);
    assert.ok(r.at - second.started >= 4500, `gave up after ${r.at - second.started} ms`);
    await second.stop();
  } finally {
    app.child.kill('SIGCONT');
  }
  assert.equal(await app.invoke('app_version'), '35.1030');
});
