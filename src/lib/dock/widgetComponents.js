// The component each widget kind shows in its panel, keyed by kind. A kind joins this table
// together with its component; until then its panels show the neutral KindPlaceholder.
import { HtmlWidget } from '../webviews/index.js';
import { LevelmeterWidget } from '../levelmeter/index.js';

export const widgetComponents = {
  html: HtmlWidget,
  levelmeter: LevelmeterWidget,
};
