// Placement of the native child web views over the panels of web-page widgets. The core draws
// each page in a native view above this page, so the interface tells it where every panel is and
// hides the views wherever it draws over them: a registry of placeholders (panel bodies, given by
// the docking grid), a registry of named overlays (menus, dialogs, toasts, drawers), the drag
// switch, and the measured view list sent with widgets_apply at most once per animation frame and
// never twice at once.
import { widgetStore, updateWidget } from '../widgetModel/index.js';
import { widgetsApply, widgetsSetAllVisible, widgetCurrentUrl, widgetReload } from '../ipc/index.js';
import { bumpReloadCounter } from './reloadCounters.svelte.js';
import { loadingPages } from './pageLoading.svelte.js';

export const overlayMargin = 4;

/** id → { el, visible, rect }: rect is the last measure of at least 1 × 1, null until then. */
const placeholders = new Map();
/** name → OverlayRect, or null for the whole page. */
const overlays = new Map();
let dragSuspended = false;
let scheduled = false;
let running = false;
let rerun = false;

export function registerPlaceholder(id, el) {
  placeholders.set(id, { el, visible: true, rect: null });
  scheduleApply();
}

export function unregisterPlaceholder(id) {
  placeholders.delete(id);
  scheduleApply();
}

export function setPlaceholderVisible(id, visible) {
  const entry = placeholders.get(id);
  if (!entry || entry.visible === visible) return;
  entry.visible = visible;
  scheduleApply();
}

/** Opens or updates (`open` true) or closes the overlay `name`; without `rect` it covers the page. */
export function setOverlay(name, open, rect) {
  if (open) {
    overlays.set(name, rect ?? null);
  } else {
    if (!overlays.delete(name)) return;
    scheduleApply();
    return;
  }
  if (overlays.get(name) === null && !hasRectOverlay()) {
    // Nothing measured to keep clear: every view goes at once, before the next frame.
    widgetsSetAllVisible(false).catch(() => {});
    return;
  }
  scheduleApply();
}

export function hasRectOverlay() {
  for (const rect of overlays.values()) if (rect) return true;
  return false;
}

export function coveredByOverlay(r) {
  const m = overlayMargin;
  for (const o of overlays.values()) {
    if (o === null) return true;
    if (r.x + m < o.x + o.width && o.x + m < r.x + r.width && r.y + m < o.y + o.height && o.y + m < r.y + r.height)
      return true;
  }
  return false;
}

export function setDragSuspended(flag) {
  if (flag === dragSuspended) return;
  dragSuspended = flag;
  if (flag) widgetsSetAllVisible(false).catch(() => {});
  else scheduleApply();
}

export function scheduleApply() {
  if (scheduled) return;
  scheduled = true;
  requestAnimationFrame(() => {
    scheduled = false;
    applyWebviews();
  });
}

function viewList() {
  const mayShow = !dragSuspended;
  const views = [];
  for (const w of widgetStore.items) {
    const url = typeof w.url === 'string' ? w.url.trim() : '';
    const entry = placeholders.get(w.id);
    if (w.kind !== 'html' || !url || !entry) continue;
    const b = entry.el.getBoundingClientRect();
    const measured = b.width >= 1 && b.height >= 1;
    if (measured) entry.rect = { x: b.left, y: b.top, width: b.width, height: b.height };
    if (!entry.rect) continue;
    views.push({
      id: w.id,
      url,
      ...entry.rect,
      visible: mayShow && entry.visible && measured && !coveredByOverlay(entry.rect) && !loadingPages[w.id],
      zoom: w.zoom ?? 1,
      suppressPopups: w.suppressPopups ?? false,
      autoReload: w.autoReload ?? false,
      xToken: w.xToken ?? '',
    });
  }
  return views;
}

export async function applyWebviews() {
  if (running) {
    rerun = true;
    return;
  }
  running = true;
  try {
    await widgetsApply(viewList());
  } catch (e) {
    console.warn('widgets_apply failed', e);
  } finally {
    running = false;
    if (rerun) {
      rerun = false;
      scheduleApply();
    }
  }
}

/** Reloads one widget: the native page of a web-page widget, else the widget's own content. */
export async function reloadWidget(id) {
  const w = widgetStore.items.find((item) => item.id === id);
  if (w?.kind !== 'html') {
    bumpReloadCounter(id);
    return;
  }
  try {
    await widgetReload(id);
  } catch (e) {
    console.warn('widget_reload failed', e);
  }
}

/** Makes the address the page of a web-page widget shows now its configured address. */
export async function saveCurrentLink(id) {
  const w = widgetStore.items.find((item) => item.id === id);
  if (w?.kind !== 'html') return null;
  const answer = String((await widgetCurrentUrl(id)) ?? '').trim();
  if (!answer) return null;
  if (answer !== (typeof w.url === 'string' ? w.url.trim() : '')) updateWidget(id, { url: answer });
  return answer;
}
