// The real interface with a handle on the wall's operations, for the browser tests: the
// configuration drawer and the preset menu that call these operations are built separately.
import '../../../src/main.js';
import * as widgetModel from '../../../src/lib/widgetModel/index.js';
import * as presets from '../../../src/lib/presets/index.js';
import { connectPlacement } from '../../../src/lib/dock/placement.js';
import { toggleMode } from '../../../src/lib/theme/index.js';
import { reloadWidget } from '../../../src/lib/webviews/index.js';
import { widgetComponents } from '../../../src/lib/dock/widgetComponents.js';

window.__wall = {
  ...widgetModel,
  ...presets,
  connectPlacement,
  toggleMode,
  reloadWidget,
  componentKinds: Object.keys(widgetComponents),
};
