// The one update state of the window: where the check or download stands and the last reply of
// the core's version check (handed back to it unchanged for the download).
export const updateState = $state({ state: 'idle', current: '', latest: '', url: '', sha256: '' });
