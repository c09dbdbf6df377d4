import { describe, expect, it } from 'vitest';
import { readFileSync, readdirSync } from 'node:fs';
import { themes, themeSwatches, themeLabel } from './index.js';

const read = (rel) => readFileSync(new URL(rel, import.meta.url), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');

/** The declarations of the unindented rule with exactly this selector, in source order. */
function rule(css, selector) {
  const esc = selector.replace(/[[\]().*]/g, '\\$&');
  const found = [...css.matchAll(new RegExp(`^${esc} \\{\\n([^}]*)\\}`, 'gm'))];
  expect(found, selector).toHaveLength(1);
  return found[0][1]
    .split(';')
    .map((d) => d.trim())
    .filter(Boolean)
    .map((d) => [d.slice(0, d.indexOf(':')).trim(), d.slice(d.indexOf(':') + 1).trim()]);
}

const SHADES = ['50', '100', '200', '300', '400', '500', '600', '700', '800', '900', '950'];
const PALETTES = ['primary', 'secondary', 'tertiary', 'success', 'warning', 'error', 'surface'];
const TYPE_PROPERTIES = [
  'spacing', 'text-scaling',
  'base-font-color', 'base-font-color-dark', 'base-font-family', 'base-font-size', 'base-line-height',
  'base-font-weight', 'base-font-style', 'base-letter-spacing',
  'heading-font-color', 'heading-font-color-dark', 'heading-font-family', 'heading-font-weight',
  'heading-font-style', 'heading-letter-spacing',
  'anchor-font-color', 'anchor-font-color-dark', 'anchor-font-family', 'anchor-font-size',
  'anchor-line-height', 'anchor-font-weight', 'anchor-font-style', 'anchor-letter-spacing',
  'anchor-text-decoration', 'anchor-text-decoration-hover', 'anchor-text-decoration-active',
  'anchor-text-decoration-focus',
  'body-background-color', 'body-background-color-dark',
  'radius-base', 'radius-container', 'default-border-width', 'default-divide-width', 'default-ring-width',
].map((p) => `--${p}`);
const ORDER = [
  ...TYPE_PROPERTIES,
  ...PALETTES.flatMap((p) => [
    ...SHADES.map((s) => `--color-${p}-${s}`),
    `--color-${p}-contrast-dark`,
    `--color-${p}-contrast-light`,
    ...SHADES.map((s) => `--color-${p}-contrast-${s}`),
  ]),
];

expect(ORDER).toHaveLength(203);

// Each theme's sheet is served as it is, beside the page, and beside the sheet of what all share.
const sheetDir = '../../../public/themes';
const shared = rule(read(`${sheetDir}/common.css`), '[data-theme]');
const own = (id) => rule(read(`${sheetDir}/${id}.css`), `[data-theme='${id}']`);
// What the page sets for a theme: the shared part and the theme's own.
const sheets = Object.fromEntries(themes.map((id) => [id, Object.fromEntries([...shared, ...own(id)])]));

/** oklch(L C H) with L as a fraction or a percentage, as numbers [L (0..1), C, H]. */
function oklch(text) {
  const m = /^oklch\(([\d.]+)(%?) ([\d.]+) ([\d.]+)\)$/.exec(text);
  expect(m, text).not.toBeNull();
  return [Number(m[1]) / (m[2] ? 100 : 1), Number(m[3]), Number(m[4])];
}

describe('theme list', () => {
  it('has the 17 themes in picker order, labelled with a capital letter', () => {
    expect(themes).toEqual([
      'alaro', 'alcudia', 'andratx', 'banyalbufar', 'bedinat', 'cabrera', 'capdepera', 'deia', 'dragonera',
      'formentor', 'fornalutx', 'illetes', 'manacor', 'palmanova', 'sineu', 'soller', 'valdemossa',
    ]);
    expect(themeLabel('illetes')).toBe('Illetes');
    expect(themeLabel('banyalbufar')).toBe('Banyalbufar');
  });

  it('has one sheet per theme beside the page, and none in the style sheet', () => {
    const files = readdirSync(new URL(sheetDir, import.meta.url)).sort();
    expect(files).toEqual([...themes, 'common'].sort().map((id) => `${id}.css`));
    expect(read('../../app.css')).not.toMatch(/data-theme|themes/);
  });
});

describe('theme sheets', () => {
  it('the shared sheet holds none of the palettes a theme has of its own', () => {
    const names = shared.map(([name]) => name);
    expect(names).toEqual(ORDER.filter((name) => names.includes(name)));
    for (const p of ['primary', 'secondary', 'tertiary', 'surface']) {
      expect(names.filter((n) => n.startsWith(`--color-${p}-`))).toEqual([`--color-${p}-contrast-light`]);
    }
  });

  it.each(themes)('%s sets the 203 properties in order, each once, with the shared sheet', (id) => {
    const names = own(id).map(([name]) => name);
    expect(names).toEqual(ORDER.filter((name) => names.includes(name)));
    expect([...shared.map(([name]) => name), ...names].sort()).toEqual([...ORDER].sort());
    const props = sheets[id];
    expect([props['--spacing'], props['--text-scaling'], props['--radius-base'], props['--radius-container']])
      .toEqual(['.25rem', '1.067', '.375rem', '.5rem']);
    for (const w of ['border', 'divide', 'ring']) expect(props[`--default-${w}-width`]).toBe('1px');
    for (const p of PALETTES) {
      const lightness = SHADES.map((s) => oklch(props[`--color-${p}-${s}`])[0]);
      expect(lightness, `${id} ${p} runs light to dark`).toEqual([...lightness].sort((a, b) => b - a));
      oklch(props[`--color-${p}-contrast-dark`]);
      oklch(props[`--color-${p}-contrast-light`]);
      for (const s of SHADES) {
        expect(props[`--color-${p}-contrast-${s}`]).toMatch(new RegExp(`^var\\(--color-${p}-contrast-(dark|light)\\)$`));
      }
    }
  });

  it.each(themes)('%s: the swatch is the primary 500 shade', (id) => {
    const [l, c, h] = oklch(themeSwatches[id]);
    const [pl, pc, ph] = oklch(sheets[id]['--color-primary-500']);
    expect(pl).toBeCloseTo(l, 6);
    expect(pc).toBeCloseTo(c, 6);
    expect(ph).toBeCloseTo(h, 6);
  });

  it('primary 500 takes the dark contrast colour in four themes only', () => {
    const dark = themes.filter((id) => sheets[id]['--color-primary-contrast-500'].includes('contrast-dark'));
    expect(dark.sort()).toEqual(['alaro', 'alcudia', 'cabrera', 'illetes']);
  });

  it('illetes carries the telling rows exactly', () => {
    const p = sheets.illetes;
    const rows = {
      50: ['oklch(97.8% .022 73)', 'oklch(99% .006 90)'],
      100: ['oklch(95.2% .055 71)', 'oklch(95.8% .01 92)'],
      200: ['oklch(91.2% .1 68)', 'oklch(88.3% .013 93)'],
      300: ['oklch(86.6% .14 64)', 'oklch(80.8% .016 95)'],
      400: ['oklch(81.8% .165 61)', 'oklch(77.8% .017 97)'],
      500: ['oklch(76% .177 59)', 'oklch(57.3% .015 98)'],
      600: ['oklch(68% .175 55)', 'oklch(49% .013 100)'],
      700: ['oklch(57% .162 50)', 'oklch(40.4% .012 100)'],
      800: ['oklch(45% .14 45)', 'oklch(30.5% .01 100)'],
      900: ['oklch(32.5% .105 40)', 'oklch(21.5% .008 100)'],
      950: ['oklch(22.5% .072 38)', 'oklch(13.4% .005 100)'],
      'contrast-dark': ['oklch(10% .04 59)', 'oklch(10% .008 100)'],
      'contrast-light': ['oklch(99% 0 0)', 'oklch(99% 0 0)'],
    };
    for (const [shade, [primary, surface]] of Object.entries(rows)) {
      expect(p[`--color-primary-${shade}`]).toBe(primary);
      expect(p[`--color-surface-${shade}`]).toBe(surface);
    }
    const contrast = (palette) => SHADES.map((s) => p[`--color-${palette}-contrast-${s}`].match(/(dark|light)\)$/)[1]);
    expect(contrast('primary')).toEqual([...Array(6).fill('dark'), ...Array(5).fill('light')]);
    expect(contrast('surface')).toEqual([...Array(5).fill('dark'), ...Array(6).fill('light')]);
    expect([p['--base-font-color'], p['--base-font-color-dark']])
      .toEqual(['var(--color-surface-700)', 'var(--color-surface-200)']);
  });
});

describe('design tokens', () => {
  const css = read('../../app.css');
  const light = Object.fromEntries(rule(css, ':root'));
  const dark = { ...light, ...Object.fromEntries(rule(css, "[data-mode='dark']")) };
  const P = (name) => `var(--color-${name})`;
  const TOKENS = [
    ['--accent', P('primary-500'), P('primary-500')],
    ['--accent-fg', P('primary-contrast-500'), P('primary-contrast-500')],
    ['--radius', '0.375rem', '0.375rem'],
    ['--bg', P('surface-50'), P('surface-950')],
    ['--bg-card', P('surface-100'), P('surface-900')],
    ['--bg-input', P('surface-50'), P('surface-800')],
    ['--bg-ctrl', P('surface-200'), P('surface-700')],
    ['--bg-hover', P('surface-300'), P('surface-600')],
    ['--bg-menu', P('surface-100'), P('surface-800')],
    ['--bg-menu-hover', P('surface-200'), P('surface-700')],
    ['--fg', P('surface-900'), P('surface-50')],
    ['--fg-muted', P('surface-500'), P('surface-400')],
    ['--border', P('surface-300'), P('surface-700')],
    ['--shadow', '0 8px 32px #0000001f', '0 8px 32px #00000073'],
  ];

  it.each(TOKENS)('%s derives from the palette in light and dark mode', (token, lightValue, darkValue) => {
    expect(light[token]).toBe(lightValue);
    expect(dark[token]).toBe(darkValue);
  });

  it('sets the colour scheme per mode and defines no other tokens', () => {
    expect([light['color-scheme'], dark['color-scheme']]).toEqual(['light', 'dark']);
    const names = (decls) => Object.keys(decls).filter((k) => k.startsWith('--')).sort();
    expect(names(dark)).toEqual(TOKENS.map(([t]) => t).sort());
  });

  it('every palette property a token names exists in every theme', () => {
    const used = new Set([...Object.values(light), ...Object.values(dark)].flatMap((v) => [...v.matchAll(/var\((--[\w-]+)\)/g)].map((m) => m[1])));
    for (const id of themes) for (const name of used) expect(sheets[id][name], `${id} ${name}`).toBeDefined();
  });
});
