// The notes panel: a rich-text editor bound to one local HTML file.
export { default as NotesWidget } from './NotesWidget.svelte';
export { NotesSession } from './session.svelte.js';
