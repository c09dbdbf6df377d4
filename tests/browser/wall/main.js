// The real interface with handles for the browser tests on what they observe (the widget list,
// the presets, the reload counters) and on the placement seam they stand a double in for. What a
// user does goes through the bars and the configuration drawer (tests/browser/ui.js).
import '../../../src/main.js';
import { widgetStore, maximizedPanels } from '../../../src/lib/widgetModel/index.js';
import { presetStore } from '../../../src/lib/presets/index.js';
import { reloadCounters } from '../../../src/lib/webviews/index.js';
import { connectPlacement } from '../../../src/lib/dock/placement.js';

window.__wall = { widgetStore, maximizedPanels, presetStore, reloadCounters, connectPlacement };
