// A panel's watch of its file in the core: it follows the path the panel gives (none ends it),
// each change waiting for the step before it, so that an unwatch never overtakes the watch that
// follows it, and calls onChange for every file://changed of the panel's widget.
import { fileUnwatch } from '../ipc/index.js';
import { listen, unlisten } from '../shell/event.js';

/**
 * id() gives the panel's widget id; watch(id, path) is the core's command for the panel's kind of
 * file. follow(path) watches the path, or ends the watch for an empty one; a failed watch is only
 * logged, as "<kind> widget <id>: watch failed". end() ends the notices, and the watch once
 * follow was called.
 */
export function panelWatch({ id, kind, watch, onChange }) {
  let followed = false;
  let watching = false;
  let steps = Promise.resolve();
  const unwatch = () => fileUnwatch(id()).catch(() => {});
  const changed = ({ payload }) => {
    if (payload === id()) onChange();
  };
  listen('file://changed', changed);
  return {
    follow(path) {
      followed = true;
      const wasWatching = watching;
      watching = Boolean(path);
      const on = watching;
      steps = steps.then(async () => {
        if (!on || wasWatching) await unwatch();
        if (on) await watch(id(), path).catch((e) => console.warn(kind + ' widget ' + id() + ': watch failed', e));
      });
    },
    end() {
      unlisten('file://changed', changed);
      if (followed) steps = steps.then(unwatch);
    },
  };
}
