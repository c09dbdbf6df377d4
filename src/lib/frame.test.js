// @vitest-environment jsdom
import { describe, it, expect, vi, afterEach } from 'vitest';
import * as dialogs from './dialogs.svelte.js';
import { toast, toasts } from './toast.svelte.js';
import { focusTrap } from './focusTrap.js';
import { setOverlay, attachOverlayHandler } from './overlays.js';

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('drawer states', () => {
  it('hands the About drawer over to credits and licence and takes it back', () => {
    dialogs.openAbout();
    dialogs.openCredits();
    expect([dialogs.aboutState.open, dialogs.creditsState.open]).toEqual([false, true]);
    dialogs.closeCredits();
    expect([dialogs.aboutState.open, dialogs.creditsState.open]).toEqual([true, false]);
    dialogs.openEula();
    dialogs.closeEula();
    expect([dialogs.aboutState.open, dialogs.eulaState.open]).toEqual([true, false]);
    dialogs.closeAbout();
  });

  it('opens the configuration on the tab asked for, else on the one it showed last', () => {
    expect(dialogs.configState.tab).toBe('widgets');
    dialogs.openConfig('ticker');
    dialogs.closeConfig();
    dialogs.openConfig();
    expect(dialogs.configState).toEqual({ open: true, tab: 'ticker' });
    dialogs.openFeedback();
    expect(dialogs.configState.open && dialogs.feedbackState.open).toBe(true); // no mutual closing
    dialogs.closeConfig();
    dialogs.closeFeedback();
  });
});

describe('toasts', () => {
  it('numbers toasts and removes each after its own time', () => {
    vi.useFakeTimers();
    toast('first');
    vi.advanceTimersByTime(1000);
    toast('second', 'error', 3500);
    expect(toasts.map((t) => [t.msg, t.kind])).toEqual([['first', 'info'], ['second', 'error']]);
    expect(toasts[1].id).toBe(toasts[0].id + 1);
    vi.advanceTimersByTime(2500);
    expect(toasts.map((t) => t.msg)).toEqual(['second']);
    vi.advanceTimersByTime(1000);
    expect(toasts).toHaveLength(0);
  });
});

describe('overlay registry', () => {
  it('tells a late handler of open overlays and then of every change', () => {
    setOverlay('drawer', true, { x: 1, y: 0, width: 2, height: 3 });
    setOverlay('toaster', true);
    setOverlay('toaster', false);
    setOverlay('topbar', false); // never opened: nothing to report
    const seen = [];
    const detach = attachOverlayHandler((...a) => seen.push(a));
    setOverlay('bottombar', true);
    setOverlay('bottombar', false);
    setOverlay('bottombar', false);
    expect(seen).toEqual([
      ['drawer', true, { x: 1, y: 0, width: 2, height: 3 }],
      ['bottombar', true, undefined],
      ['bottombar', false, undefined],
    ]);
    detach();
    setOverlay('drawer', false);
    expect(seen).toHaveLength(3);
  });
});

// jsdom has no layout; treat every element as rendered.
Element.prototype.getClientRects = function () {
  return [{ width: 1, height: 1 }];
};

function panel(html) {
  const el = document.createElement('div');
  el.tabIndex = -1;
  el.innerHTML = html;
  document.body.appendChild(el);
  return el;
}

function tab(shiftKey = false) {
  const event = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true });
  document.activeElement.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('focus trap', () => {
  it('starts on the autofocus mark and wraps Tab at both ends', () => {
    const a = panel('<button id="a1">1</button><input id="a2"><button id="a3" data-autofocus>3</button>');
    const trap = focusTrap(a);
    expect(document.activeElement.id).toBe('a3');
    expect(tab()).toBe(true);
    expect(document.activeElement.id).toBe('a1');
    expect(tab(true)).toBe(true);
    expect(document.activeElement.id).toBe('a3');
    document.getElementById('a2').focus();
    expect(tab()).toBe(false); // the browser moves on by itself in the middle
    trap.destroy();
  });

  it('keeps Tab in the newer of two traps and gives the focus back when it closes', () => {
    const opener = panel('<button id="opener">open</button>');
    opener.querySelector('button').focus();
    const outer = panel('<button id="o1">o1</button><button id="o2">o2</button>');
    const outerTrap = focusTrap(outer);
    document.getElementById('o2').focus();
    const inner = panel('<button id="i1">i1</button>');
    const innerTrap = focusTrap(inner);
    expect(document.activeElement.id).toBe('i1');
    expect(tab()).toBe(true);
    expect(document.activeElement.id).toBe('i1');
    document.getElementById('o1').focus(); // focus escaping the top trap is pulled back
    expect(document.activeElement.id).toBe('i1');
    innerTrap.destroy();
    expect(document.activeElement.id).toBe('o2');
    outerTrap.destroy();
    expect(document.activeElement.id).toBe('opener');
  });

  it('focuses the container when it has nothing focusable', () => {
    const empty = panel('<p>text</p>');
    const trap = focusTrap(empty);
    expect(document.activeElement).toBe(empty);
    expect(tab()).toBe(true);
    expect(document.activeElement).toBe(empty);
    trap.destroy();
  });
});
