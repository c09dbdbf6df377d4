// The older `contentWidgets` section of the settings document. Nothing writes it any more; the
// weather widget still falls back to its city and update period.
import { getSettings } from '../settings/store.js';
import { isRecord } from '../settings/record.js';

const contentDefaults = {
  weather: { enabled: false, city: '', updateHours: 1 },
  news: { enabled: false, country: 'ch', updateMinutes: 30 },
};

export const contentWidgetsState = $state({
  weather: { ...contentDefaults.weather },
  news: { ...contentDefaults.news },
});

/** Overlays the stored section's `weather` and `news` members, as stored, on the defaults. */
export function loadContentWidgets() {
  const stored = getSettings().contentWidgets;
  if (!isRecord(stored)) return;
  for (const name of ['weather', 'news']) {
    if (isRecord(stored[name])) Object.assign(contentWidgetsState[name], stored[name]);
  }
}
