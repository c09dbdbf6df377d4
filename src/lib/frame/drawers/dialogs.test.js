import { describe, it, expect } from 'vitest';
import * as dialogs from './dialogs.svelte.js';

describe('drawer states', () => {
  it('hands the About drawer over to credits and licence and takes it back', () => {
    dialogs.openAbout();
    dialogs.openCredits();
    expect([dialogs.aboutState.open, dialogs.creditsState.open]).toEqual([false, true]);
    dialogs.closeCredits();
    expect([dialogs.aboutState.open, dialogs.creditsState.open]).toEqual([true, false]);
    dialogs.openEula();
    dialogs.closeEula();
    expect([dialogs.aboutState.open, dialogs.eulaState.open]).toEqual([true, false]);
    dialogs.closeAbout();
  });

  it('opens the configuration on the tab asked for, else on the one it showed last', () => {
    expect(dialogs.configState.tab).toBe('widgets');
    dialogs.openConfig('ticker');
    dialogs.closeConfig();
    dialogs.openConfig();
    expect(dialogs.configState).toEqual({ open: true, tab: 'ticker' });
    dialogs.openFeedback();
    expect(dialogs.configState.open && dialogs.feedbackState.open).toBe(true); // no mutual closing
    dialogs.closeConfig();
    dialogs.closeFeedback();
  });
});
