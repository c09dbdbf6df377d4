// The docking grid and the widget model tell the web-view placement (src/lib/webviews) where the
// panels are, when the grid changes and when a drag starts or ends. The placement imports both of
// them, so it hands its operations in here once it has loaded instead of being imported back;
// until it has, there are no native views to place and these calls have nothing to do.
import { bumpReloadCounter } from '../webviews/reloadCounters.svelte.js';

const placement = {
  registerPlaceholder: () => {},
  unregisterPlaceholder: () => {},
  setPlaceholderVisible: () => {},
  scheduleApply: () => {},
  setDragSuspended: () => {},
  reloadWidget: (id) => bumpReloadCounter(id),
  saveCurrentLink: async () => null,
};

/** Called by the placement module with its operations (any subset of the names above). */
export function connectPlacement(operations) {
  for (const name of Object.keys(placement)) {
    if (typeof operations?.[name] === 'function') placement[name] = operations[name];
  }
}

export const registerPlaceholder = (id, element) => placement.registerPlaceholder(id, element);
export const unregisterPlaceholder = (id) => placement.unregisterPlaceholder(id);
export const setPlaceholderVisible = (id, visible) => placement.setPlaceholderVisible(id, visible);
export const scheduleApply = () => placement.scheduleApply();
export const setDragSuspended = (flag) => placement.setDragSuspended(flag);
export const reloadWidget = (id) => placement.reloadWidget(id);
export const saveCurrentLink = (id) => placement.saveCurrentLink(id);
