// One reload counter per widget. The RSS, news, weather, notes and file widgets read their own
// entry inside an effect and answer each change with one fresh request.
export const reloadCounters = $state({});

export function bumpReloadCounter(id) {
  reloadCounters[id] = (reloadCounters[id] ?? 0) + 1;
}
