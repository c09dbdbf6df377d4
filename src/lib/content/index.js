// The content widgets: feeds, news, weather, clock and video streams.
export { default as RssWidget } from './RssWidget.svelte';
export { default as NewsWidget } from './NewsWidget.svelte';
export { default as WeatherWidget } from './WeatherWidget.svelte';
export { default as ClockWidget } from './ClockWidget.svelte';
export { default as VideoWidget } from './VideoWidget.svelte';
