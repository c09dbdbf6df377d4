// The list of widgets on the wall, its operations and its two debounced saves: the list itself
// (`widgets`, 250 ms after the last change) and the docking layout (`dashboardLayout`, 600 ms).
// Nothing is saved before the stored list has been read, so the start-up never overwrites it.
import { getSettings, patchSettings } from '../settings/index.js';
import { debouncedSave } from '../settings/debouncedSave.js';
import { listAudioInputs } from '../ipc/index.js';
import { scheduleApply, unregisterPlaceholder } from '../dock/placement.js';
import { clampZoom, freshFields, maxWidgets, normalizeKind } from './fields.js';
import { sanitizeWidgets } from './sanitize.js';

// `wall` counts the times the whole wall was replaced (a preset, a new empty screen, the start-up
// wall), so that what belongs to the widgets of the old wall can be let go.
export const widgetStore = $state({ count: 0, items: [], loaded: false, wall: 0 });
export const audioInputs = $state({ list: [] });
export const layoutResetRequest = $state({ resetNonce: 0 });
export const maximizeRequest = $state({ id: null, nonce: 0 });
export const maximizedPanels = $state({ ids: [] });

let pendingLayout = null;
let widgetsSavedHook = null;

function plainCopy(value) {
  return JSON.parse(JSON.stringify(value));
}

/** Sets the list (a new array) and keeps `count` in step. */
function setItems(items) {
  widgetStore.items = items;
  widgetStore.count = items.length;
}

/** Replaces the whole wall with another list of widgets. */
export function setWidgetItems(items) {
  setItems(items);
  widgetStore.wall += 1;
}

export function loadWidgets() {
  const stored = getSettings().widgets;
  const items = Array.isArray(stored?.items) ? stored.items : [];
  setWidgetItems(sanitizeWidgets(items));
  widgetStore.loaded = true;
}

function lowestFreeId(items) {
  const used = new Set(items.map((w) => w.id));
  let n = 1;
  while (used.has('w' + n)) n += 1;
  return 'w' + n;
}

export function addWidget(kind = 'html') {
  const items = widgetStore.items;
  if (items.length >= maxWidgets) return null;
  const item = freshFields(lowestFreeId(items), normalizeKind(kind));
  setItems([...items, item]);
  scheduleWidgetsSave();
  scheduleApply();
  return item;
}

export function removeWidget(id) {
  const items = widgetStore.items;
  if (!items.some((w) => w.id === id)) return;
  setItems(items.filter((w) => w.id !== id));
  unregisterPlaceholder(id);
  scheduleWidgetsSave();
  scheduleApply();
}

export function updateWidget(id, patch) {
  const items = widgetStore.items;
  const index = items.findIndex((w) => w.id === id);
  if (index < 0) return;
  const next = { ...plainCopy(items[index]), ...patch };
  if (patch && Object.hasOwn(patch, 'zoom')) next.zoom = clampZoom(patch.zoom);
  setItems(items.map((w, i) => (i === index ? next : w)));
  scheduleWidgetsSave();
  scheduleApply();
}

export function setWidgetsSavedHook(hook) {
  widgetsSavedHook = typeof hook === 'function' ? hook : null;
}

const scheduleWidgets = debouncedSave(saveWidgetsNow, 250);
const scheduleLayout = debouncedSave(saveLayoutNow, 600);

export function scheduleWidgetsSave() {
  if (widgetStore.loaded) scheduleWidgets();
}

export function saveWidgetsNow() {
  patchSettings({
    widgets: { count: widgetStore.count, items: plainCopy(widgetStore.items) },
  });
  widgetsSavedHook?.();
}

export function getStoredLayout() {
  return getSettings().dashboardLayout ?? null;
}

export function scheduleLayoutSave(layout) {
  if (!widgetStore.loaded) return;
  pendingLayout = layout;
  scheduleLayout();
}

export function saveLayoutNow() {
  if (pendingLayout === null) return;
  const layout = pendingLayout;
  pendingLayout = null;
  patchSettings({ dashboardLayout: layout });
}

export function requestLayoutReset() {
  layoutResetRequest.resetNonce += 1;
}

export function requestMaximizeToggle(id) {
  maximizeRequest.id = id;
  maximizeRequest.nonce += 1;
}

export async function refreshAudioInputs() {
  try {
    const list = await listAudioInputs();
    audioInputs.list = Array.isArray(list) ? list : [];
    return audioInputs.list;
  } catch (error) {
    console.warn('listAudioInputs error:', error);
    return [];
  }
}
