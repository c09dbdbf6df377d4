// The widget model: the list of widgets on the wall, the rules of their fields, and the requests
// other parts send to the docking grid.
export {
  widgetKinds,
  maxWidgets,
  minZoom,
  fontSizes,
  clampWidgetCount,
  clampZoom,
  clampFileReloadMinutes,
  normalizePictureLocation,
  normalizeFontSize,
} from './fields.js';
export { defaultWidgetId, sanitizeWidgets } from './sanitize.js';
export { widgetDisplayTitle } from './displayTitle.js';
export {
  widgetStore,
  audioInputs,
  layoutResetRequest,
  maximizeRequest,
  maximizedPanels,
  setWidgetItems,
  loadWidgets,
  addWidget,
  removeWidget,
  updateWidget,
  setWidgetsSavedHook,
  scheduleWidgetsSave,
  saveWidgetsNow,
  getStoredLayout,
  scheduleLayoutSave,
  saveLayoutNow,
  requestLayoutReset,
  requestMaximizeToggle,
  refreshAudioInputs,
} from './store.svelte.js';
