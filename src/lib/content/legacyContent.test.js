import { describe, it, expect } from 'vitest';
import { setSettingsSnapshot } from '../settings/store.js';
import { contentWidgetsState, loadContentWidgets } from './legacyContent.svelte.js';

describe('older contentWidgets section', () => {
  it('overlays object members on the defaults and ignores anything else', () => {
    setSettingsSnapshot({
      contentWidgets: { weather: { city: 'Basel', updateHours: 3 }, news: 'not an object' },
    });
    loadContentWidgets();
    expect(contentWidgetsState.weather).toEqual({ enabled: false, city: 'Basel', updateHours: 3 });
    expect(contentWidgetsState.news).toEqual({ enabled: false, country: 'ch', updateMinutes: 30 });
  });
});
