// The title a widget shows in its tab, in the configuration list and on its placeholder.
const kindLabels = {
  rss: 'RSS',
  video: 'Video',
  weather: 'Weather',
  news: 'News',
  clock: 'Clock',
  levelmeter: 'Levelmeter',
  notes: 'Notes',
  file: 'File',
  html: 'Widget',
};

function lastPathPart(path) {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1];
}

export function widgetDisplayTitle(item, position) {
  const title = typeof item?.title === 'string' ? item.title.trim() : '';
  if (title) return title;
  const id = typeof item?.id === 'string' ? item.id : '';
  const n = id.replace(/^w/, '') || String(position + 1);
  const kind = Object.hasOwn(kindLabels, item?.kind) ? item.kind : 'html';
  if (kind === 'clock') {
    const city = typeof item.clockCity === 'string' ? item.clockCity.trim() : '';
    if (city) return 'Clock ' + city;
  }
  if (kind === 'file') {
    const path = typeof item.filePath === 'string' ? item.filePath.trim() : '';
    const name = path ? lastPathPart(path) : '';
    if (name) return name;
  }
  return kindLabels[kind] + ' ' + n;
}
