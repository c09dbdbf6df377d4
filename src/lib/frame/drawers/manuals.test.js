// @vitest-environment jsdom
// The seven user manuals: standalone pages with the same fourteen anchors, their four tables and
// two notes, the interface's own words for what they name, and the settings folder this build uses.
import { describe, it, expect } from 'vitest';
import fs from 'node:fs';
import path from 'node:path';
import { locales, localeNames } from '../../i18n/locale.js';
import { messages } from '../../i18n/messages.js';
import { manualPages, renderManual } from '../../../../vite-manuals.js';

// Vitest runs from the repository's root.
const read = (file) => fs.readFileSync(path.join(process.cwd(), file), 'utf8');

const anchors = ['dashboard', 'kinds', 'tools', 'console', 'arranging', 'presets', 'ticker', 'notes', 'file', 'config', 'fullscreen', 'trouble', 'storage', 'updates'];

// The folder config_dir() joins under the user's settings folder, ~/.config.
const settingsFolder = read('core/src/config/config.h').match(/FOLDER = "([^"]+)"/)[1];

// Each page as the interface build serves it.
const manual = (id) => new DOMParser().parseFromString(renderManual(`user_manual_${id}.html`), 'text/html');
const cells = (table, column) => [...table.querySelectorAll('tbody tr')].map((tr) => tr.cells[column].textContent.trim());
const sectionOf = (el) => {
  let node = el;
  while (node && node.tagName !== 'H2') node = node.previousElementSibling;
  return node?.id;
};

describe('user manuals', () => {
  it('are one page per language, each with the shared style sheet put inline', () => {
    expect(manualPages()).toEqual(locales.map((id) => `user_manual_${id}.html`).sort());
    const style = read('manual/manual.css').trim();
    for (const id of locales) {
      const inline = manual(id).querySelector('style').textContent;
      expect(inline.replace(/^ {6}/gm, '').trim()).toBe(style);
      expect(read(`manual/user_manual_${id}.html`)).not.toMatch(/<style/);
    }
  });

  it('names the folder the core keeps its settings in', () => {
    expect(settingsFolder).toBe('Brenquista/Velmorant/Dashboard');
  });

  it.each(locales)('%s', (id) => {
    const t = messages[id];
    const doc = manual(id);
    expect(doc.documentElement.lang).toBe(id);
    expect(doc.querySelector('meta[charset]').getAttribute('charset')).toBe('UTF-8');
    expect(doc.querySelector('meta[name=viewport]')).not.toBeNull();
    expect(doc.querySelector('meta[name=filename]').content).toBe(`user_manual_${id}.html`);
    expect(doc.title).toBe(`Velmorant Dashboard — ${t.manual.title}`);
    expect(doc.querySelector('meta[name=description]').content).toBe(doc.title);
    expect(doc.querySelectorAll('style')).toHaveLength(1);
    const style = doc.querySelector('style').textContent;
    for (const fallback of ['--accent: #4f7cff', '--bg: #0e1013', '--bg-card: #16181d', '--fg: #e8edf0', '--fg-muted: #8b93a1', '--radius: 8px', '--accent2: color-mix(']) {
      expect(style).toContain(fallback);
    }
    expect(doc.querySelector('.badge').textContent).toBe(`${t.manual.title} · ${localeNames[id]}`);
    expect(doc.querySelector('h1').textContent).toBe('Velmorant Dashboard');

    // Fourteen sections, each linked from the contents under its own heading.
    const headings = [...doc.querySelectorAll('h2')];
    expect(headings.map((h) => h.id)).toEqual(anchors);
    const links = [...doc.querySelectorAll('nav a')];
    expect(links.map((a) => a.getAttribute('href'))).toEqual(anchors.map((a) => `#${a}`));
    expect(links.map((a) => a.textContent)).toEqual(headings.map((h) => h.textContent));

    // Four tables where they belong, in the interface's own words, and two notes.
    const tables = [...doc.querySelectorAll('table')];
    expect(tables.map(sectionOf)).toEqual(['kinds', 'console', 'config', 'trouble']);
    const [kinds, consoles, tabs, trouble] = tables;
    expect(cells(kinds, 0)).toEqual(Object.values(t.widgetKind));
    expect(consoles.querySelectorAll('tbody tr').length).toBeGreaterThanOrEqual(2);
    expect(cells(tabs, 0)).toEqual([t.config.tabWidgets, t.config.tabLayout, t.config.tabTicker, t.config.tabSystem]);
    expect(trouble.querySelectorAll('tbody tr').length).toBeGreaterThanOrEqual(4);
    for (const table of tables) {
      const columns = table.querySelectorAll('thead th').length;
      for (const row of table.querySelectorAll('tbody tr')) expect(row.cells).toHaveLength(columns);
    }
    expect([...doc.querySelectorAll('.note')].map(sectionOf)).toEqual(['console', 'storage']);

    const section = (anchor) => {
      let text = '';
      for (let el = doc.getElementById(anchor).nextElementSibling; el && el.tagName !== 'H2'; el = el.nextElementSibling) {
        text += el.textContent;
      }
      return text.replace(/\s+/g, ' ');
    };
    // Where the settings are, and where earlier versions kept them.
    expect(section('storage')).toContain(`~/.config/${settingsFolder}/`);
    expect(section('storage')).toContain('XDG_CONFIG_HOME');
    expect(section('storage')).toContain(`~/Library/Application Support/${settingsFolder}/`);
    expect(section('storage')).toContain('settings.json');
    expect(section('dashboard')).toContain('32');
    expect(section('file')).toContain('8 M');
    expect(section('updates')).toContain(t.update.checkForUpdate);
    expect(section('updates')).toContain(t.update.available);
    expect(section('fullscreen')).toContain(t.system.startFullscreen);
    const footer = doc.querySelector('footer').textContent;
    expect(footer).toContain('Brenquista');
    expect(footer).toContain(t.topbar.feedback);
  });
});
