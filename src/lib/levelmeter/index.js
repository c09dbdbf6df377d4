// The level-meter widget and its parts.
export { default as LevelmeterWidget } from './LevelmeterWidget.svelte';
