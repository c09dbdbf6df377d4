// The real interface with handles for the browser tests on what they observe (the widget list,
// the presets, the reload counters, the registered widget kinds), on the placement seam they
// stand a double in for, and on `updateWidget` and `reloadWidget` for the notes and file tests'
// quick switches of a path and for the one field no control sets (the level meter's test
// generator). What a user does to the wall goes through the bars and the configuration drawer
// (tests/browser/ui.js). The drawers' tests also drive the drawers, the look and the update state
// directly, the content widgets' tests switch the mode and the ticker's settings, and the wall
// benchmark times the layout reset and the preset operations themselves.
import '../../../src/main.js';
import { widgetStore, maximizedPanels, updateWidget, requestLayoutReset } from '../../../src/lib/widgetModel/index.js';
import { presetStore, applyPreset, newEmptyScreen } from '../../../src/lib/presets/index.js';
import { reloadCounters, reloadWidget } from '../../../src/lib/webviews/index.js';
import * as dialogs from '../../../src/lib/frame/drawers/dialogs.svelte.js';
import * as update from '../../../src/lib/update/index.js';
import { connectPlacement } from '../../../src/lib/dock/placement.js';
import { setTheme, setMode, toggleMode } from '../../../src/lib/theme/index.js';
import { setLocale } from '../../../src/lib/i18n/locale.js';
import { widgetComponents } from '../../../src/lib/dock/widgetComponents.js';
import { updateTicker } from '../../../src/lib/tickerSettings/index.js';
import { toast } from '../../../src/lib/toast/toast.svelte.js';

window.__wall = {
  widgetStore,
  maximizedPanels,
  updateWidget,
  reloadWidget,
  requestLayoutReset,
  presetStore,
  applyPreset,
  newEmptyScreen,
  reloadCounters,
  connectPlacement,
  componentKinds: Object.keys(widgetComponents),
  toggleMode,
  updateTicker,
};
window.__drawers = { ...dialogs, ...update, setTheme, setMode, setLocale, toast };
