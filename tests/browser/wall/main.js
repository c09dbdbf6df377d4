// The real interface with handles for the browser tests on the operations that the bars and the
// configuration drawer call (they are built separately): the wall's, the drawers', the look's and
// the update state's.
import '../../../src/main.js';
import * as widgetModel from '../../../src/lib/widgetModel/index.js';
import * as presets from '../../../src/lib/presets/index.js';
import * as dialogs from '../../../src/lib/dialogs.svelte.js';
import * as update from '../../../src/lib/update/index.js';
import { connectPlacement } from '../../../src/lib/dock/placement.js';
import { toggleMode, setTheme, setMode } from '../../../src/lib/theme/index.js';
import { setLocale } from '../../../src/lib/i18n/locale.js';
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
window.__drawers = { ...dialogs, ...update, setTheme, setMode, setLocale };
