// The interface's one door to the core: a wrapper per command, each turning its parameters into
// the command's argument object and returning the invoke promise as it is (no catching, no retry).
// No other module names a command.
import { invoke } from '../shell/core.js';
import { readScrollbarTheme } from './scrollbar.js';

export { readScrollbarTheme };

export const appVersion = () => invoke('app_version', {});
export const machineSerial = () => invoke('machine_serial', {});
export const showMainWindow = () => invoke('show_main_window', {});
export const flushComplete = () => invoke('flush_complete', {});
export const closeDialog = (open) => invoke('close_dialog', { open });
export const probeUrl = (url) => invoke('probe_url', { url });
export const openUrl = (url) => invoke('open_url', { url });
export const sendFeedback = (payload) => invoke('send_feedback', { payload });
export const checkUpdate = () => invoke('check_update', {});
export const runUpdate = (url, sha256) => invoke('run_update', { url, sha256 });

export const loadSettings = () => invoke('load_settings', {});
export const saveSettings = (patch) => invoke('save_settings', { settings: patch });
export const getDashboardConfig = () => invoke('get_dashboard_config', {});

/** Sends the view list with the window's inner size and the current scrollbar colours. */
export function widgetsApply(views) {
  const args = { views, viewport: { width: window.innerWidth, height: window.innerHeight } };
  const scrollbar = readScrollbarTheme();
  if (scrollbar) args.scrollbar = scrollbar;
  return invoke('widgets_apply', args);
}
export const widgetsSetAllVisible = (visible) => invoke('widgets_set_all_visible', { visible });
export const widgetCurrentUrl = (id) => invoke('widget_current_url', { id });
export const widgetReload = (id) => invoke('widget_reload', { id });

export const fetchWeather = (city) => invoke('fetch_weather', { city });
export const fetchRss = (url, targetLang = null, titlesOnly = false) =>
  invoke('fetch_rss', { url, targetLang, titlesOnly });
export const fetchNews = (urls, count, targetLang = null) =>
  invoke('fetch_news', { urls, count, targetLang });
export const ollamaStatus = () => invoke('ollama_status', {});
export const ollamaSetConfig = (host, model) => invoke('ollama_set_config', { host, model });

export const listAudioInputs = () => invoke('list_audio_inputs', {});
export const startLevelmeter = (widgetId, device) =>
  invoke('start_levelmeter', { widgetId, device: device ? device : null });
export const resetLevelmeter = (widgetId) => invoke('reset_levelmeter', { widgetId });
export const stopLevelmeter = (widgetId) => invoke('stop_levelmeter', { widgetId });

export const notesPickFile = (save) => invoke('notes_pick_file', { save });
export const notesRead = (path) => invoke('notes_read', { path });
/** readSha256: the SHA-256 of the text the file held when last read or saved (textDigest). */
export const notesWrite = (path, html, readSha256) => invoke('notes_write', { path, html, readSha256 });
export const notesKeepCopy = (path, html) => invoke('notes_keep_copy', { path, html });
export const notesWatch = (id, path) => invoke('notes_watch', { id, path });
export const filePick = () => invoke('file_pick', {});
export const fileRead = (path) => invoke('file_read', { path });
export const fileWatch = (id, path) => invoke('file_watch', { id, path });
export const fileUnwatch = (id) => invoke('file_unwatch', { id });
