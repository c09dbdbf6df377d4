// The widgets' answer to the reload button of their tab: each new value of the widget's reload
// counter calls `reload` once. Called while a component is set up.
import { untrack } from 'svelte';
import { reloadCounters } from '../webviews/index.js';

/**
 * Calls `reload` for every later change of the counter of widget `id` to a value other than 0;
 * with `atMount`, also right away when the counter already holds one.
 */
export function watchReload(id, reload, { atMount = false } = {}) {
  let seen = atMount ? 0 : untrack(() => reloadCounters[id] ?? 0);
  $effect(() => {
    const count = reloadCounters[id] ?? 0;
    if (count === seen) return;
    seen = count;
    if (count !== 0) untrack(reload);
  });
}
