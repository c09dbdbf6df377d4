// Pure rules of the docking layout: which snapshots are usable, the snapshot as it is stored, and
// the order in which the default grid places its panels.

/** A snapshot is usable when its grid has a width and a height above 0. */
export function isValidLayout(layout) {
  const grid = layout?.grid;
  return Boolean(grid) && typeof grid === 'object' && grid.width > 0 && grid.height > 0;
}

/** A plain copy of the layout without its maximised node, so it never comes back maximised. */
export function storedForm(layout) {
  const copy = JSON.parse(JSON.stringify(layout));
  if (copy?.grid && typeof copy.grid === 'object') delete copy.grid.maximizedNode;
  return copy;
}

/** The ids of the panels the layout holds (the keys of its `panels`), sorted. */
export function layoutPanelIds(layout) {
  const panels = layout?.panels;
  if (!panels || typeof panels !== 'object' || Array.isArray(panels)) return [];
  return Object.keys(panels).sort();
}

/** True when the layout holds exactly the panels of these widget ids. */
export function layoutMatchesWidgets(layout, ids) {
  const sorted = [...ids].sort();
  const panelIds = layoutPanelIds(layout);
  return panelIds.length === sorted.length && panelIds.every((id, i) => id === sorted[i]);
}

/**
 * The default grid for these ids: ceil(√n) columns; the first row left to right, then each next
 * widget below the one last placed in its column. Each step names the panel it is placed against.
 */
export function defaultGridPlan(ids) {
  const columns = Math.ceil(Math.sqrt(ids.length));
  const lastInColumn = [];
  return ids.map((id, i) => {
    const column = i % columns;
    let step;
    if (i === 0) step = { id };
    else if (i < columns) step = { id, referencePanel: ids[i - 1], direction: 'right' };
    else step = { id, referencePanel: lastInColumn[column], direction: 'below' };
    lastInColumn[column] = id;
    return step;
  });
}
