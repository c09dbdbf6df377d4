// The component each widget kind shows in its panel, keyed by kind. A kind joins this table
// together with its component; until then its panels show the neutral KindPlaceholder.
import { HtmlWidget } from '../webviews/index.js';
import { RssWidget, NewsWidget, WeatherWidget, ClockWidget, VideoWidget } from '../content/index.js';
import { LevelmeterWidget } from '../levelmeter/index.js';
import { NotesWidget } from '../notes/index.js';
import { FileWidget } from '../files/index.js';

export const widgetComponents = {
  html: HtmlWidget,
  rss: RssWidget,
  video: VideoWidget,
  weather: WeatherWidget,
  news: NewsWidget,
  clock: ClockWidget,
  levelmeter: LevelmeterWidget,
  notes: NotesWidget,
  file: FileWidget,
};
