// The real interface with handles for the browser tests on what they observe (the widget list,
// the presets, the reload counters), on the placement seam they stand a double in for, and on
// `updateWidget` for the one field no control sets (the level meter's test generator). What a
// user does goes through the bars and the configuration drawer (tests/browser/ui.js).
import '../../../src/main.js';
import { widgetStore, maximizedPanels, updateWidget } from '../../../src/lib/widgetModel/index.js';
import { presetStore } from '../../../src/lib/presets/index.js';
import { reloadCounters } from '../../../src/lib/webviews/index.js';
import { connectPlacement } from '../../../src/lib/dock/placement.js';

window.__wall = { widgetStore, maximizedPanels, updateWidget, presetStore, reloadCounters, connectPlacement };
