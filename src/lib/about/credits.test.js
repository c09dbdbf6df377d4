// The credits must hold for this build: every rights line names years and holders as the
// component's installed licence file writes them.
import { describe, it, expect } from 'vitest';
import fs from 'node:fs';
import { credits, creditsClosingNote } from './credits.js';

const doc = (pkg) => `/usr/share/doc/${pkg}/copyright`;
const npm = (file) => new URL(`../../../node_modules/${file}`, import.meta.url);

// name → [licence file, the years, the holder] for each holder its rights line names.
const sources = {
  Inter: [[npm('@fontsource-variable/inter/LICENSE'), '2016', 'The Inter Project Authors']],
  'GTK 3 and WebKitGTK 4.1': [
    [doc('libgtk-3-0'), '1997-2010', 'The GTK Team'],
    [doc('libgtk-3-0'), '1998-2020', 'Red Hat, Inc.'],
    [doc('libwebkit2gtk-4.1-0'), '2003-2025', 'Apple Inc'],
    [doc('libwebkit2gtk-4.1-0'), '2003-2025', 'Igalia S.L.'],
  ],
  Svelte: [[npm('svelte/LICENSE.md'), '2016-2026', 'Svelte Contributors']],
  dockview: [[npm('dockview-core/LICENCE.md'), '2021', 'mathuo']],
  libcurl: [[doc('libcurl4'), '1997-2022', 'Daniel Stenberg']],
  OpenSSL: [[doc('libssl3'), '1995-2020', 'The OpenSSL Project Authors']],
  libxml2: [[doc('libxml2'), '1998-2017', 'Daniel Veillard']],
  'JSON for Modern C++': [[doc('nlohmann-json3-dev'), '2013-2022', 'Niels Lohmann']],
  Brotli: [[doc('libbrotli1'), '2009, 2010, 2013-2015', 'the Brotli Authors']],
  RtAudio: [[doc('librtaudio6'), '2001-2021', 'Gary P. Scavone']],
  'Tiptap and ProseMirror': [
    [npm('@tiptap/core/LICENSE.md'), '2025', 'Tiptap GmbH'],
    [npm('prosemirror-model/LICENSE'), '2015-2017', 'Marijn Haverbeke'],
  ],
  'hls.js': [[npm('hls.js/LICENSE'), '2017', 'Dailymotion']],
  'mpegts.js': [[npm('mpegts.js/src/mpegts.js'), '2016', 'Bilibili']],
  'Tailwind CSS': [[npm('tailwindcss/LICENSE'), '', 'Tailwind Labs, Inc.']],
};

describe('credits', () => {
  it('lists the font, the window shell and the components in their order', () => {
    expect(credits.map((c) => c.name)).toEqual(Object.keys(sources));
    expect(credits.find((c) => c.name.startsWith('GTK')).badge).toBe('LGPL-2.1+');
  });

  it.each(credits.map((c) => [c.name, c]))('%s: the rights line is that of the licence file', (name, entry) => {
    for (const [file, years, holder] of sources[name]) {
      expect(entry.rights).toContain(holder);
      expect(entry.rights).toContain(years);
      const lines = fs.readFileSync(file, 'utf8').split('\n');
      const line = lines.find((l) => l.includes(holder) && l.includes(years));
      expect(line, `${holder} ${years} in ${file}`).toBeTruthy();
    }
  });

  it('the closing note names every licence family of the rest, LGPL too', () => {
    for (const licence of ['MIT', 'Apache 2.0', 'BSD', 'ISC', 'MPL 2.0', 'LGPL', 'SIL Open Font License']) {
      expect(creditsClosingNote).toContain(licence);
    }
  });
});
