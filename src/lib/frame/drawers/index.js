// The seven drawers of the frame, loaded together in a chunk of their own once the splash has
// painted.
export { default as AboutDrawer } from './AboutDrawer.svelte';
export { default as CreditsDrawer } from './CreditsDrawer.svelte';
export { default as EulaDrawer } from './EulaDrawer.svelte';
export { default as NewsDrawer } from './NewsDrawer.svelte';
export { default as ManualDrawer } from './ManualDrawer.svelte';
export { default as FeedbackDrawer } from './FeedbackDrawer.svelte';
export { default as ConfigDrawer } from './ConfigDrawer.svelte';
