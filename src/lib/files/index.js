// The file panel: a read-only view of one local text file or picture.
export { default as FileWidget } from './FileWidget.svelte';
