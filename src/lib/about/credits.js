// The open components this build ships or links, as the Credits drawer lists them. The rights
// lines are those of the components' own licence files (Debian's copyright files for the
// system libraries, the packages' licence files for what the interface bundles).

const mit = 'Licensed under the MIT License.';
const apache =
  'Licensed under the Apache License, Version 2.0; the licence text is published at https://www.apache.org/licenses/LICENSE-2.0.';

export const credits = [
  {
    name: 'Inter',
    badge: 'SIL OFL 1.1',
    description: 'Variable font used throughout the UI, self-hosted.',
    rights: 'Copyright 2016 The Inter Project Authors (https://github.com/rsms/inter)',
    licence:
      'This Font Software is licensed under the SIL Open Font License, Version 1.1. The font software is provided "as is", without warranty of any kind, express or implied.',
  },
  {
    name: 'GTK 3 and WebKitGTK 4.1',
    badge: 'LGPL-2.1+',
    description: 'Desktop toolkit and web engine — native window, menus, WebView, IPC.',
    rights:
      'Copyright (C) 1997-2010 The GTK Team, 1998-2020 Red Hat, Inc. (https://gtk.org); 2003-2025 Apple Inc, 2003-2025 Igalia S.L. (https://webkitgtk.org)',
    licence:
      'Used under the GNU Lesser General Public License, version 2.1 or later; parts of WebKitGTK are under BSD licences. The library sources are available from https://download.gnome.org/sources/gtk+/ and https://webkitgtk.org/releases/.',
  },
  {
    name: 'Svelte',
    badge: 'MIT',
    description: 'UI framework the application shell is built in.',
    rights: 'Copyright (c) 2016-2026 Svelte Contributors (https://svelte.dev)',
    licence: mit,
  },
  {
    name: 'dockview',
    badge: 'MIT',
    description: 'The docking layout the widget panels live in — tabs, splitters, drag & drop.',
    rights: 'Copyright (c) 2021 mathuo (https://github.com/mathuo/dockview)',
    licence: mit,
  },
  {
    name: 'libcurl',
    badge: 'curl',
    description: 'HTTP and mail transfers of the core — feeds, weather, updates, feedback.',
    rights: 'Copyright (c) 1997-2022, Daniel Stenberg, <daniel@haxx.se>, et al. (https://curl.se)',
    licence: 'Licensed under the curl licence, an MIT/X derivative.',
  },
  {
    name: 'OpenSSL',
    badge: 'Apache 2.0',
    description: 'TLS and the SHA-256 digest of downloaded updates.',
    rights: 'Copyright (c) 1995-2020, The OpenSSL Project Authors (https://www.openssl.org)',
    licence: apache,
  },
  {
    name: 'libxml2',
    badge: 'MIT',
    description: 'HTML parsing for feed discovery and feed pages.',
    rights: 'Copyright (C) 1998-2017 Daniel Veillard (https://gitlab.gnome.org/GNOME/libxml2)',
    licence: mit,
  },
  {
    name: 'JSON for Modern C++',
    badge: 'MIT',
    description: 'JSON reading and writing in the core.',
    rights: 'Copyright (c) 2013-2022 Niels Lohmann (https://github.com/nlohmann/json)',
    licence: mit,
  },
  {
    name: 'Brotli',
    badge: 'MIT',
    description: 'Compression of the interface files built into the program.',
    rights: 'Copyright (c) 2009, 2010, 2013-2015 by the Brotli Authors (https://github.com/google/brotli)',
    licence: mit,
  },
  {
    name: 'RtAudio',
    badge: 'MIT',
    description: 'Audio input capture for the level meter.',
    rights: 'Copyright (c) 2001-2021 Gary P. Scavone (https://www.music.mcgill.ca/~gary/rtaudio/)',
    licence: 'Licensed under the RtAudio licence, an MIT-style licence.',
  },
  {
    name: 'Tiptap and ProseMirror',
    badge: 'MIT',
    description: 'The rich-text editor of the notes widget.',
    rights:
      'Copyright (c) 2025, Tiptap GmbH (https://tiptap.dev); Copyright (C) 2015-2017 by Marijn Haverbeke <marijn@haverbeke.berlin> and others (https://prosemirror.net)',
    licence: mit,
  },
  {
    name: 'hls.js',
    badge: 'Apache 2.0',
    description: 'HLS playback in the video widget.',
    rights: 'Copyright (c) 2017 Dailymotion (https://github.com/video-dev/hls.js)',
    licence: apache,
  },
  {
    name: 'mpegts.js',
    badge: 'Apache 2.0',
    description: 'MPEG-TS playback in the video widget.',
    rights: 'Copyright (C) 2016 Bilibili; zheng qian (https://github.com/xqq/mpegts.js)',
    licence: apache,
  },
  {
    name: 'Tailwind CSS',
    badge: 'MIT',
    description: 'The utility styles the interface is built with.',
    rights: 'Copyright (c) Tailwind Labs, Inc. (https://tailwindcss.com)',
    licence: mit,
  },
];

export const creditsClosingNote =
  'Velmorant Dashboard also builds on further open-source components beyond those named here, under the MIT, Apache 2.0, BSD, ISC, MPL 2.0 or LGPL licences, or the SIL Open Font License for fonts. Their full licence texts come with their source packages.';
