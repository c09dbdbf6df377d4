// Line icons of the panel tabs, drawn on a 24 × 24 grid with the text colour as stroke. Each icon
// is a list of SVG path descriptions.
export const kindIcons = {
  // a browser window
  html: ['M3 5h18v14H3z', 'M3 9h18', 'M6 7h.01', 'M9 7h.01'],
  // a feed symbol
  rss: ['M5 5a14 14 0 0 1 14 14', 'M5 11a8 8 0 0 1 8 8', 'M6 18h.01'],
  // a video camera
  video: ['M3 7h12v10H3z', 'M15 10l6-3v10l-6-3'],
  // a sun
  weather: [
    'M12 8a4 4 0 1 0 0 8a4 4 0 1 0 0-8',
    'M12 2v2', 'M12 20v2', 'M2 12h2', 'M20 12h2',
    'M4.9 4.9l1.4 1.4', 'M17.7 17.7l1.4 1.4', 'M4.9 19.1l1.4-1.4', 'M17.7 6.3l1.4-1.4',
  ],
  // a newspaper
  news: ['M4 5h13v14H6a2 2 0 0 1-2-2z', 'M17 9h3v8a2 2 0 0 1-2 2', 'M7 9h7', 'M7 13h7', 'M7 16h4'],
  // a clock face
  clock: ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18', 'M12 7v5l3 2'],
  // vertical level bars
  levelmeter: ['M5 20V10', 'M10 20V4', 'M15 20V8', 'M20 20V13'],
  // a pen
  notes: ['M4 20l1-4L16 5l3 3L8 19z', 'M14 7l3 3'],
  // a document with a folded corner
  file: ['M6 3h8l5 5v13H6z', 'M14 3v5h5'],
};

export const actionIcons = {
  // four arrows pointing out of the corners
  enlarge: ['M4 9V4h5', 'M20 9V4h-5', 'M4 15v5h5', 'M20 15v5h-5'],
  // four corners pointing in
  shrink: ['M9 4v5H4', 'M15 4v5h5', 'M9 20v-5H4', 'M15 20v-5h5'],
  // a circular arrow
  reload: ['M20 12a8 8 0 1 1-2.3-5.7', 'M20 4v5h-5'],
  // a bookmark
  saveLink: ['M6 3h12v18l-6-4-6 4z'],
  // a grid of four panels
  grid: ['M3 3h8v8H3z', 'M13 3h8v8h-8z', 'M3 13h8v8H3z', 'M13 13h8v8h-8z'],
  plus: ['M12 5v14', 'M5 12h14'],
};

export const cardIcons = {
  // a page without content: a frame with a line across its head and one down from it
  noAddress: ['M5 3h14a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z', 'M3 9h18', 'M9 9v12'],
};
