// The ticker's cycle: its titles, then as much empty room as keeps a title from showing twice
// in the band at once. A feed too short to fill the band leaves the rest of it empty until the
// titles come round again; a longer one runs on without a gap. Whole pixels, so that the row's
// whole-pixel steps meet the next cycle exactly.

/** The cycle's width and its empty room for titles of `widths` in a band `bandWidth` wide. */
export function tickerCycle(widths, bandWidth) {
  const positive = widths.filter((w) => Number.isFinite(w) && w > 0);
  if (positive.length === 0) return { cycle: 0, gap: 0 };
  const sum = positive.reduce((a, b) => a + b, 0);
  const cycle = Math.ceil(Math.max(sum, Math.max(0, bandWidth) + Math.max(...positive)));
  return { cycle, gap: cycle - sum };
}
