// The real program under openbox, the pointer resting on the button it has just used: no native
// tooltip floats over the panel a tab's maximise button showed alone (until the pointer has left
// the button and come back), nor over the first row of the preset menu opened above its trigger
// with the mouse or the keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { launch, startDisplay, screenshot, xdotool, visibleWindows, elementOnScreen, waitFor, sleep } from './app.js';

/** The program's tooltip windows on the screen. */
function tooltips(display) {
  const env = { ...process.env, DISPLAY: display };
  let ids = [];
  try {
    ids = execFileSync('xdotool', ['search', '--onlyvisible', '--class', 'velmorant'], { env, stdio: ['ignore', 'pipe', 'pipe'] })
      .toString().trim().split('\n').filter(Boolean);
  } catch {}
  return ids.filter((id) => {
    try {
      return execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'], { env, stdio: ['ignore', 'pipe', 'pipe'] })
        .toString().includes('_NET_WM_WINDOW_TYPE_TOOLTIP');
    } catch {
      return false; // gone while asked
    }
  });
}

test('no tooltip floats over a panel shown alone or over the open preset menu', async (t) => {
  const x = await startDisplay({ wm: true, size: '1280x800x24' });
  t.after(() => x.stop());
  const app = await launch({ display: x.display });
  t.after(() => app.stop());
  await waitFor(() => visibleWindows(x.display).length === 1, { what: 'the window' });
  await waitFor(() => app.eval(`document.querySelectorAll('.dv-default-tab-action.maximize').length === 3`), {
    timeout: 20000,
    what: 'the wall',
  });

  // The pointer comes to the middle of the element in two moves, as a hand brings it.
  const pointAt = async (selector) => {
    const r = await elementOnScreen(x, app, selector);
    xdotool(x.display, 'mousemove', String(Math.round(r.x + r.width / 2) - 1), String(Math.round(r.y + r.height / 2)));
    await sleep(100);
    xdotool(x.display, 'mousemove_relative', '--', '1', '0');
  };
  // The window asks for a tooltip on a move of the pointer after the page has named the element
  // under it; a busy page names it late, so the resting pointer is nudged now and then (by one
  // pixel, back and forth) until the tooltip shows.
  const tipShown = async (what) => {
    let step = 0;
    await waitFor(() => {
      if (tooltips(x.display).length === 1) return true;
      step += 1;
      if (step % 15 === 0) xdotool(x.display, 'mousemove_relative', '--', step % 30 ? '1' : '-1', '0');
      return false;
    }, { timeout: 30000, step: 100, what: `${what} tooltip` });
  };
  // The tooltip shows half a second after the pointer comes to rest: once the tooltip shown before
  // has gone and the page has the pointer on `hovered`, a resting, nudged pointer is watched for
  // three times that long.
  const noTip = async (what, name, hovered) => {
    await waitFor(() => tooltips(x.display).length === 0, { step: 100, what: `the tooltip gone before ${what}` });
    await waitFor(() => app.eval(`!!document.querySelector(${JSON.stringify(hovered)})?.matches(':hover')`), { what: `${hovered} hovered` });
    xdotool(x.display, 'mousemove_relative', '--', '1', '0');
    const shown = await waitFor(() => tooltips(x.display).length > 0, { timeout: 1500, step: 100 }).catch(() => false);
    screenshot(x.display, name);
    assert.equal(shown, false, `a tooltip floats over ${what}`);
  };
  const maximise = `.dv-default-tab-action.maximize`;

  // A tab's maximise button: its tooltip, then a click that shows the panel alone.
  await pointAt(maximise);
  await tipShown('the maximise');
  xdotool(x.display, 'click', '1');
  await waitFor(() => app.eval(`document.querySelectorAll('${maximise}.on').length === 1`), { what: 'the panel shown alone' });
  await waitFor(() => tooltips(x.display).length === 0, { what: 'the tooltip gone with the click' });
  await noTip('the panel shown alone', 'tooltips-e2e-maximised.png', `${maximise}.on`);
  // Away and back: the button's tooltip, now for showing all widgets again.
  xdotool(x.display, 'mousemove', '640', '400');
  await waitFor(() => app.eval(`document.querySelector('${maximise}.on').title === 'Show all widgets'`), { what: 'the title back' });
  await pointAt(`${maximise}.on`);
  await tipShown('the restore');
  xdotool(x.display, 'click', '1');
  await waitFor(() => app.eval(`document.querySelectorAll('${maximise}.on').length === 0`), { what: 'all panels back' });

  // The preset trigger, opened with the mouse and then with the keyboard, the pointer resting on it.
  const trigger = '.bottombar .trigger';
  await pointAt(trigger);
  await tipShown('the preset trigger');
  xdotool(x.display, 'click', '1');
  await waitFor(() => app.eval(`!!document.querySelector('.preset-menu')`), { what: 'the preset menu' });
  await noTip('the preset menu opened with the mouse', 'tooltips-e2e-preset-menu.png', trigger);
  xdotool(x.display, 'key', 'Escape');
  await waitFor(() => app.eval(`!document.querySelector('.preset-menu') && document.activeElement?.matches('${trigger}')`), {
    what: 'the menu closed, its trigger focused',
  });
  xdotool(x.display, 'mousemove', '640', '400');
  await waitFor(() => app.eval(`document.querySelector('${trigger}').title === 'Manage presets'`), { what: 'the title back' });
  await pointAt(trigger);
  await tipShown('the preset trigger');
  xdotool(x.display, 'key', 'Return');
  await waitFor(() => app.eval(`!!document.querySelector('.preset-menu')`), { what: 'the preset menu' });
  await noTip('the preset menu opened with the keyboard', 'tooltips-e2e-preset-menu-keys.png', trigger);
});
