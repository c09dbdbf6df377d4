// The real program on a 1280 × 800 screen under openbox: the window's minimum is 1280 × 800 for
// the window itself, and the window manager's title bar and borders come around it. There the
// window fits the screen, and the bottom bar lies wholly on it, as the window opens, maximised
// and restored.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { elementOnScreen, launch, screenshot, startDisplay, visibleWindows, waitFor } from './app.js';

const SCREEN = { width: 1280, height: 800 };

test('on a screen of the minimum size the bottom bar lies wholly on the screen', async (t) => {
  const x = await startDisplay({ wm: true, size: `${SCREEN.width}x${SCREEN.height}x24` });
  t.after(() => x.stop());
  const app = await launch({ display: x.display });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  await waitFor(() => app.eval(`!!document.querySelector('.bottombar') && !document.querySelector('.splash')`), {
    what: 'the frame',
  });

  const maximise = (on) =>
    execFileSync('wmctrl', ['-F', '-r', 'Dashboard', '-b', `${on ? 'add' : 'remove'},maximized_vert,maximized_horz`], {
      env: { ...process.env, DISPLAY: x.display },
    });
  const rows = [
    ['as it opens', () => {}],
    ['maximised', () => maximise(true)],
    ['restored', () => maximise(false)],
  ];
  for (const [what, act] of rows) {
    act();
    let bar;
    const onScreen = () =>
      bar.x >= 0 && bar.y >= 0 && bar.x + bar.width <= SCREEN.width && bar.y + bar.height <= SCREEN.height;
    await waitFor(
      async () => {
        bar = await elementOnScreen(x, app, '.bottombar');
        return bar.height > 0 && onScreen();
      },
      { timeout: 15000, step: 250, what: `${what}: the bottom bar on the screen` },
    ).catch(() => {});
    screenshot(x.display, `small-screen-${what.replace(/ /g, '-')}.png`);
    assert.ok(onScreen(), `${what}: the bottom bar ${JSON.stringify(bar)} lies on the ${SCREEN.width} × ${SCREEN.height} screen`);
  }
});
