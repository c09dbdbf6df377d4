// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { JSDOM } from 'jsdom';

const html = readFileSync(new URL('../../../index.html', import.meta.url), 'utf8');

/**
 * Loads the page (scripts run, the bundle is not fetched) with the given local storage; `bridge`
 * stands in for the native bridge's postMessage.
 */
function open(stored, { brokenStorage = false, bridge } = {}) {
  const dom = new JSDOM(html, {
    url: 'http://127.0.0.1/',
    runScripts: 'dangerously',
    beforeParse(window) {
      if (bridge) window.webkit = { messageHandlers: { velmorant: { postMessage: (message) => bridge(message, window) } } };
      if (brokenStorage) {
        Object.defineProperty(window, 'localStorage', {
          get() {
            throw new window.DOMException('denied', 'SecurityError');
          },
        });
      } else {
        for (const [k, v] of Object.entries(stored)) window.localStorage.setItem(k, v);
      }
    },
  });
  const root = dom.window.document.documentElement;
  return { dom, root, seen: [root.getAttribute('data-theme'), root.getAttribute('data-mode'), root.getAttribute('lang')] };
}

describe('pre-paint script', () => {
  it.each([
    ['nothing stored', {}, ['illetes', 'dark', 'en']],
    ['all three stored', { 'kvr.theme': 'soller', 'kvr.mode': 'light', 'kvr.locale': 'pt' }, ['soller', 'light', 'pt']],
    ['a mode other than "light"', { 'kvr.mode': 'LIGHT' }, ['illetes', 'dark', 'en']],
    ['explicit dark', { 'kvr.mode': 'dark' }, ['illetes', 'dark', 'en']],
    ['unknown values, written unchecked', { 'kvr.theme': 'atlantis', 'kvr.locale': 'xx' }, ['atlantis', 'dark', 'xx']],
    ['empty values', { 'kvr.theme': '', 'kvr.locale': '' }, ['illetes', 'dark', 'en']],
  ])('with %s', (_, stored, expected) => {
    expect(open(stored).seen).toEqual(expected);
  });

  it.each([
    ['nothing stored', {}, './themes/illetes.css'],
    ['a stored theme', { 'kvr.theme': 'soller' }, './themes/soller.css'],
    ['a value that is no theme name', { 'kvr.theme': 'x.css"><script>' }, null],
  ])('links the palette of the theme it opens in, with %s', (_, stored, href) => {
    const { document } = open(stored).dom.window;
    const links = [...document.querySelectorAll('link[rel=stylesheet]')];
    expect(links.map((l) => l.getAttribute('href'))).toEqual(['/themes/common.css', ...(href ? [href] : [])]);
    expect(document.querySelectorAll('script')).toHaveLength(3);
  });

  // Every script after a style sheet waits until the sheet has loaded; the window's request waits
  // for nothing.
  it('asks for the window before any style sheet, and leaves the answer to the frame', () => {
    const asked = [];
    const { dom } = open({}, {
      bridge: (message, window) => {
        asked.push([message.cmd, window.document.querySelectorAll('link[rel=stylesheet]').length]);
        return 'the answer';
      },
    });
    expect(asked).toEqual([['show_main_window', 0]]);
    expect(dom.window.__velmorantShown).toBe('the answer');
  });

  // The context-menu handler follows in the same script: it is only there when nothing escaped.
  it.each([
    ['working storage', false],
    ['storage that throws', true],
  ])('with %s it keeps going and cancels the context menu anywhere in the page', (_, brokenStorage) => {
    const { dom, seen } = open({}, { brokenStorage });
    expect(seen).toEqual(['illetes', 'dark', 'en']);
    const { document, MouseEvent } = dom.window;
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.getElementById('app').dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });

  it('keeps the page frame: icon, title, mount point, bundle, and the prefixed selection rules', () => {
    const { document } = open({}).dom.window;
    expect(document.querySelector('link[rel=icon]').getAttribute('href')).toBe('./favicon.svg');
    expect(document.querySelector('link[rel=icon]').getAttribute('type')).toBe('image/svg+xml');
    expect(document.title).toBe('Dashboard');
    expect([...document.body.children].map((e) => e.id || e.tagName)).toEqual(['app', 'SCRIPT']);
    expect(document.querySelector('script[type=module]').getAttribute('src')).toBe('/src/main.js');
    const style = document.querySelector('style').textContent.replace(/\s+/g, ' ');
    expect(style).toMatch(/#app, #app \* \{ -webkit-user-select: none; user-select: none; \}/);
    expect(style).toMatch(/#app \.selectable, #app \.selectable \* \{ -webkit-user-select: text; user-select: text; \}/);
    expect(style).toMatch(/img \{ -webkit-user-drag: none; \}/);
  });
});
