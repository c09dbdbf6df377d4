// Presets: named copies of the wall (its widget list and docking layout), the current preset that
// follows the wall by autosave, the startup preset, and the demo wall installed on a first start.
import { getSettings, patchSettings } from '../settings/index.js';
import {
  widgetStore,
  sanitizeWidgets,
  setWidgetItems,
  scheduleWidgetsSave,
  setWidgetsSavedHook,
} from '../widgetModel/index.js';
import { isValidPresetName, nameError, duplicateNameError, notFoundError } from './names.js';
import { debouncedSave } from '../settings/debouncedSave.js';
import { isRecord } from '../settings/record.js';

const autosaveDelay = 900;

export const presetStore = $state({
  presets: [],
  currentPresetId: null,
  startupPresetId: null,
  ready: false,
});

const noHooks = { snapshot: () => null, restore: () => false, clear: () => {} };
let hooks = noHooks;
let autosaveFor = null;
let applying = false;

function plainCopy(value) {
  return JSON.parse(JSON.stringify(value ?? null));
}

const findPreset = (id) => presetStore.presets.find((p) => p.id === id);

function newPresetId() {
  const random = Math.random().toString(36).slice(2, 7).padEnd(5, '0');
  return 'preset_' + Date.now() + '_' + random;
}

/** The docking grid hands in its layout hooks when it mounts; missing ones count as absent. */
export function registerLayoutHooks(layoutHooks) {
  hooks = { ...noHooks, ...(layoutHooks ?? {}) };
}

function snapshotLayout() {
  return hooks.snapshot() ?? null;
}

export function loadPresets() {
  const doc = getSettings();
  // Entries without an id can be neither applied nor deleted; they are not carried on.
  const stored = Array.isArray(doc.dashboardPresets) ? doc.dashboardPresets : [];
  presetStore.presets = stored.filter((p) => isRecord(p) && typeof p.id === 'string');
  if (typeof doc.dashboardStartupPresetId === 'string') {
    presetStore.startupPresetId = doc.dashboardStartupPresetId;
  }
  const current = doc.dashboardCurrentPresetId;
  if (typeof current === 'string' && findPreset(current)) presetStore.currentPresetId = current;
  presetStore.ready = true;
  setWidgetsSavedHook(schedulePresetAutosave);
}

export function persistPresets() {
  patchSettings({
    dashboardPresets: plainCopy(presetStore.presets),
    dashboardStartupPresetId: presetStore.startupPresetId,
    dashboardCurrentPresetId: presetStore.currentPresetId,
  });
}

function replacePreset(id, change) {
  presetStore.presets = presetStore.presets.map((p) => (p.id === id ? { ...p, ...change } : p));
}

export function createPreset(name) {
  const trimmed = typeof name === 'string' ? name.trim() : '';
  if (!isValidPresetName(trimmed)) return { ok: false, error: nameError };
  const lower = trimmed.toLowerCase();
  if (presetStore.presets.some((p) => typeof p.name === 'string' && p.name.toLowerCase() === lower)) {
    return { ok: false, error: duplicateNameError(trimmed) };
  }
  const preset = {
    id: newPresetId(),
    name: trimmed,
    createdAt: new Date().toISOString(),
    widgets: plainCopy(widgetStore.items),
    layout: snapshotLayout(),
  };
  presetStore.presets = [...presetStore.presets, preset];
  presetStore.currentPresetId = preset.id;
  persistPresets();
  return { ok: true };
}

export function overwritePreset(id) {
  if (!findPreset(id)) return { ok: false, error: notFoundError };
  replacePreset(id, { widgets: plainCopy(widgetStore.items), layout: snapshotLayout() });
  presetStore.currentPresetId = id;
  persistPresets();
  return { ok: true };
}

export function applyPreset(id) {
  const preset = findPreset(id);
  if (!preset) return false;
  const widgets = sanitizeWidgets(plainCopy(preset.widgets));
  applying = true;
  try {
    setWidgetItems(widgets);
    scheduleWidgetsSave();
    hooks.restore(preset.layout ?? null, widgets);
    presetStore.currentPresetId = id;
    persistPresets();
  } finally {
    applying = false;
  }
  return true;
}

export function deletePreset(id) {
  presetStore.presets = presetStore.presets.filter((p) => p.id !== id);
  if (presetStore.currentPresetId === id) presetStore.currentPresetId = null;
  if (presetStore.startupPresetId === id) presetStore.startupPresetId = null;
  persistPresets();
}

export function setStartupPreset(id) {
  presetStore.startupPresetId = id ?? null;
  persistPresets();
}

export function newEmptyScreen() {
  presetStore.currentPresetId = null;
  setWidgetItems([]);
  scheduleWidgetsSave();
  patchSettings({ dashboardLayout: null });
  persistPresets();
  hooks.clear();
}

const scheduleAutosave = debouncedSave(runAutosave, autosaveDelay);

export function schedulePresetAutosave() {
  if (!presetStore.ready || applying || presetStore.currentPresetId === null) return;
  autosaveFor = presetStore.currentPresetId;
  scheduleAutosave();
}

function runAutosave() {
  const id = autosaveFor;
  autosaveFor = null;
  const preset = findPreset(id);
  if (id !== presetStore.currentPresetId || !preset) return;
  const widgets = plainCopy(widgetStore.items);
  const layout = widgets.length === 0 ? null : (snapshotLayout() ?? preset.layout ?? null);
  replacePreset(id, { widgets, layout });
  persistPresets();
}

export async function seedFactoryPreset() {
  const doc = getSettings();
  if (doc.dashboardSeeded === true) return false;
  const storedItems = doc.widgets?.items;
  const hasWidgets = Array.isArray(storedItems) && storedItems.length > 0;
  const hasPresets = Array.isArray(doc.dashboardPresets) && doc.dashboardPresets.length > 0;
  if (hasWidgets || hasPresets) {
    patchSettings({ dashboardSeeded: true });
    return false;
  }
  let file;
  try {
    const response = await fetch('./default_preset.json');
    if (!response.ok) throw new Error('HTTP ' + response.status);
    file = await response.json();
  } catch (error) {
    console.warn('factory preset not available — starting empty', error);
    return false;
  }
  const widgets = sanitizeWidgets(Array.isArray(file?.widgets) ? file.widgets : []);
  if (widgets.length === 0) {
    patchSettings({ dashboardSeeded: true });
    return false;
  }
  const name = typeof file.name === 'string' && file.name.trim() ? file.name.trim() : 'Demo';
  const preset = {
    id: newPresetId(),
    name,
    createdAt: new Date().toISOString(),
    widgets,
    layout: isRecord(file.layout) ? file.layout : null,
  };
  presetStore.presets = [preset];
  presetStore.currentPresetId = preset.id;
  setWidgetItems(plainCopy(widgets));
  scheduleWidgetsSave();
  patchSettings({ dashboardLayout: preset.layout, dashboardSeeded: true });
  persistPresets();
  return true;
}
