// The installation's own settings: the title the top bar shows, fullscreen at start, and the AI
// server (host and model) that the core uses for summaries and translations. They are stored in
// the sections `system` and `ollama` of the settings document; the AI server also goes to the
// core with ollama_set_config, since the core reads the stored section only when it starts.
import { getSettings, patchSettings } from '../settings/index.js';
import { ollamaSetConfig, ollamaStatus } from '../ipc/index.js';
import { isRecord } from '../settings/record.js';

export const defaultTitle = 'Dashboard';
export const defaultModel = 'qwen2.5:1.5b';
export const maxTitleLength = 48;

export const systemDefaults = Object.freeze({
  appTitle: defaultTitle,
  startFullscreen: false,
  ollamaHost: '',
  ollamaModel: defaultModel,
});

export const systemSettings = $state({ ...systemDefaults });

/** The last answer of the AI server test, and whether a test is running. */
export const ollamaProbe = $state({ status: null, probing: false });

let loaded = false;
// Tests are numbered: only the answer of the newest one is shown, whatever order they end in.
let newestTest = 0;
// The apply under way: a test started meanwhile waits for it, so that it tests the new server.
let pendingApply = null;

const isText = (value) => typeof value === 'string';

export function loadSystemSettings() {
  const doc = getSettings();
  if (isRecord(doc.ollama)) {
    const { host, model } = doc.ollama;
    if (isText(host)) systemSettings.ollamaHost = host;
    if (isText(model) && model.trim() !== '') systemSettings.ollamaModel = model;
  }
  if (isRecord(doc.system)) {
    const { appTitle, startFullscreen } = doc.system;
    if (isText(appTitle) && appTitle.trim() !== '') systemSettings.appTitle = appTitle.trim();
    systemSettings.startFullscreen = startFullscreen === true;
  }
  loaded = true;
}

function saveSystem() {
  if (!loaded) return;
  patchSettings({
    system: { appTitle: systemSettings.appTitle, startFullscreen: systemSettings.startFullscreen },
  });
}

function saveOllama() {
  if (!loaded) return;
  patchSettings({ ollama: { host: systemSettings.ollamaHost, model: systemSettings.ollamaModel } });
}

/** Shows a title while it is typed, without saving it. */
export function setAppTitleLive(text) {
  systemSettings.appTitle = String(text ?? '');
}

/** Stores the title (trimmed; "Dashboard" when empty) and answers it. */
export function commitAppTitle(text) {
  const title = String(text ?? '').trim() || defaultTitle;
  systemSettings.appTitle = title;
  saveSystem();
  return title;
}

export function setStartFullscreen(flag) {
  systemSettings.startFullscreen = flag === true;
  saveSystem();
}

/** Runs one test; its answer becomes the status only while no newer test has started. */
async function runTest(call, failure) {
  const number = ++newestTest;
  ollamaProbe.probing = true;
  let status = null;
  try {
    status = await call();
  } catch (error) {
    console.warn(failure, error);
  }
  if (number === newestTest) {
    ollamaProbe.status = status ?? null;
    ollamaProbe.probing = false;
  }
}

/** Stores the AI server (trimmed host, trimmed model or the default) and tests it. */
export function applyOllamaConfig(host, model) {
  systemSettings.ollamaHost = String(host ?? '').trim();
  systemSettings.ollamaModel = String(model ?? '').trim() || defaultModel;
  saveOllama();
  const { ollamaHost, ollamaModel } = systemSettings;
  const apply = runTest(() => ollamaSetConfig(ollamaHost, ollamaModel), 'ollama_set_config failed');
  pendingApply = apply;
  apply.then(() => {
    if (pendingApply === apply) pendingApply = null;
  });
  return apply;
}

/** Asks the core whether the configured AI server answers and holds the model. */
export async function retestOllama() {
  if (pendingApply) await pendingApply;
  return runTest(() => ollamaStatus(), 'ollama_status failed');
}

/** Whether an apply is still waiting for its test. */
export const applyPending = () => pendingApply !== null;
