// The widgets' answer to the reload button of their tab: each new value of the widget's reload
// counter calls `reload` once. Called while a component is set up.
import { untrack } from 'svelte';
import { reloadCounters } from '../webviews/index.js';

/**
 * Calls `reload` for every later change of the counter of the widget that `widgetId()` names to a
 * value other than 0; with `atMount`, also right away when the counter already holds one.
 */
export function watchReload(widgetId, reload, { atMount = false } = {}) {
  let seen = atMount ? 0 : untrack(() => reloadCounters[widgetId()] ?? 0);
  $effect(() => {
    const count = reloadCounters[widgetId()] ?? 0;
    if (count === seen) return;
    seen = count;
    if (count !== 0) untrack(reload);
  });
}
