// Which drawer is open. Each drawer has its own reactive record; opening one leaves the others
// as they are, except that the credits and the licence agreement take the About drawer's place
// and give it back when they close.

export const aboutState = $state({ open: false });
export const creditsState = $state({ open: false });
export const eulaState = $state({ open: false });
export const newsState = $state({ open: false });
export const manualState = $state({ open: false });
export const feedbackState = $state({ open: false });
export const configState = $state({ open: false, tab: 'widgets' });

/** Every drawer state, for code that must know whether any drawer is open. */
export const drawerStates = [
  aboutState,
  creditsState,
  eulaState,
  newsState,
  manualState,
  feedbackState,
  configState,
];

export function openAbout() {
  aboutState.open = true;
}
export function closeAbout() {
  aboutState.open = false;
}

export function openCredits() {
  aboutState.open = false;
  creditsState.open = true;
}
export function closeCredits() {
  creditsState.open = false;
  aboutState.open = true;
}

export function openEula() {
  aboutState.open = false;
  eulaState.open = true;
}
export function closeEula() {
  eulaState.open = false;
  aboutState.open = true;
}

export function openNews() {
  newsState.open = true;
}
export function closeNews() {
  newsState.open = false;
}

export function openManual() {
  manualState.open = true;
}
export function closeManual() {
  manualState.open = false;
}

export function openFeedback() {
  feedbackState.open = true;
}
export function closeFeedback() {
  feedbackState.open = false;
}

/** Opens the configuration drawer, on `tab` when one is given, else on the tab it last showed. */
export function openConfig(tab) {
  if (tab) configState.tab = tab;
  configState.open = true;
}
export function closeConfig() {
  configState.open = false;
}
