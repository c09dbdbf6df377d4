// The colours of the kind badge (background, text) in the drawer's widget list.
export const kindBadgeColours = {
  html: ['var(--accent)', 'var(--accent-fg)'],
  video: ['#a855f7', '#ffffff'],
  rss: ['#f97316', '#2a1100'],
  weather: ['#06b6d4', '#04252b'],
  news: ['#3b82f6', '#ffffff'],
  clock: ['#eab308', '#2a2200'],
  notes: ['#eab308', '#2a2200'],
  levelmeter: ['#10b981', '#052e14'],
  file: ['#64748b', '#ffffff'],
};
