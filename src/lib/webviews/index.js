// The web-view placement of the interface. Loading it connects it to the docking grid and the
// widget model (through dock/placement.js), to the overlay registry that the frame reports to, to
// the theme, and to the core's word on pages loading again.
import { connectPlacement } from '../dock/placement.js';
import { listen } from '../shell/event.js';
import { attachOverlayHandler } from './overlays.js';
import { onThemeApplied } from '../theme/index.js';
import * as placement from './placement.js';
import { PAGE_LOADING_EVENT, setPageLoading } from './pageLoading.svelte.js';

export * from './placement.js';
export { reloadCounters, bumpReloadCounter } from './reloadCounters.svelte.js';
export { default as HtmlWidget } from './HtmlWidget.svelte';

connectPlacement(placement);
attachOverlayHandler(placement.setOverlay);
// The child web views take their scrollbar colour and mode from the page root: after a theme
// switch their geometry goes out again.
onThemeApplied(placement.scheduleApply);
// A page loading again keeps its native view hidden, so that its panel shows it loading.
listen(PAGE_LOADING_EVENT, ({ payload }) => {
  setPageLoading(payload.id, payload.loading);
  placement.scheduleApply();
});
