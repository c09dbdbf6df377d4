// @vitest-environment jsdom
import { describe, it, expect, afterEach } from 'vitest';
import { focusTrap } from './focusTrap.js';

afterEach(() => {
  document.body.innerHTML = '';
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
