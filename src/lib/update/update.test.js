import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';

// The bridge: each test sets how check_update and run_update answer.
const sent = [];
const answers = {};
vi.mock('../shell/core.js', () => ({
  invoke: (cmd, args) => {
    sent.push({ cmd, args });
    return answers[cmd]();
  },
}));

const { updateState, checkForUpdate, installUpdate, startupUpdateCheck } = await import('./index.js');
const { toasts } = await import('../toast/toast.svelte.js');
const { setLocale } = await import('../i18n/locale.js');

const newer = { available: true, current: '35.1030', latest: '35.10.31', url: 'https://u.test/Setup.deb', sha256: 'AB12' };
const same = { available: false, current: '35.1030', latest: '35.1030', url: 'https://u.test/Setup.deb', sha256: '' };
const unreachable = { available: false, current: '35.1030', latest: '', url: 'https://u.test/Default.deb', sha256: '', service: true };
const noService = { available: false, current: '35.1030', latest: '', url: '', sha256: '', service: false };
const unkeyed = { available: false, current: '35.1030', latest: '35.103', url: 'https://u.test/Setup.deb', sha256: '' };

const shown = () => toasts.map((t) => [t.kind, t.msg]);
const cmds = () => sent.map((c) => c.cmd);

let warn;
beforeEach(() => {
  vi.useFakeTimers();
  sent.length = 0;
  toasts.splice(0);
  Object.assign(updateState, { state: 'idle', current: '', latest: '', url: '', sha256: '' });
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  warn.mockRestore();
});

describe('checkForUpdate', () => {
  it.each([
    ['automatic, newer', false, newer, 'available', [], []],
    ['automatic, same version', false, same, 'current', [], []],
    ['automatic, server unreachable', false, unreachable, 'current', [], []],
    ['manual, same version', true, same, 'current', [['success', 'You are up to date']], []],
    ['manual, server unreachable', true, unreachable, 'current', [['error', 'Update check failed - please try again later.']], []],
    ['automatic, no update service', false, noService, 'current', [], []],
    ['manual, no update service', true, noService, 'current', [['info', 'No update service is set up for this installation.']], []],
    ['manual, a first line without a version', true, unkeyed, 'current', [['success', 'You are up to date']], []],
  ])('%s', async (_, manual, reply, state, toastsShown, warnings) => {
    answers.check_update = async () => reply;
    await checkForUpdate(manual);
    expect(updateState).toEqual({ state, current: reply.current, latest: reply.latest, url: reply.url, sha256: reply.sha256 });
    expect(shown()).toEqual(toastsShown);
    expect(cmds()).toEqual(['check_update']);
    expect(warn.mock.calls).toEqual(warnings);
  });

  it('a rejected call is an error without a toast', async () => {
    answers.check_update = () => Promise.reject('check_update: task panicked: boom');
    await expect(checkForUpdate(true)).resolves.toBeUndefined();
    expect(updateState.state).toBe('error');
    expect(shown()).toEqual([]);
    expect(warn.mock.calls).toEqual([['update check failed', 'check_update: task panicked: boom']]);
  });

  it('a manual check that finds an update downloads it without a second click', async () => {
    answers.check_update = async () => newer;
    let finishDownload;
    answers.run_update = () => new Promise((resolve, reject) => (finishDownload = reject));
    const done = checkForUpdate(true);
    await vi.waitFor(() => expect(updateState.state).toBe('downloading'));
    expect(sent.at(-1)).toEqual({ cmd: 'run_update', args: { url: newer.url, sha256: 'AB12' } });
    expect(shown()).toEqual([['info', 'Downloading update …']]);
    finishDownload('checksum mismatch: expected ab12, got 00');
    await done; // resolves once the download has failed
    expect(updateState.state).toBe('available');
    expect(shown()).toEqual([
      ['info', 'Downloading update …'],
      ['error', 'Update download failed - please try again later.'],
    ]);
    expect(warn.mock.calls).toEqual([['update download failed', 'checksum mismatch: expected ab12, got 00']]);
  });

  it('ignores a second check while one runs or while downloading', async () => {
    let answer;
    answers.check_update = () => new Promise((resolve) => (answer = resolve));
    const first = checkForUpdate(false);
    await checkForUpdate(true);
    expect(cmds()).toEqual(['check_update']);
    answer(newer);
    await first;
    answers.run_update = () => new Promise(() => {});
    installUpdate();
    await checkForUpdate(true);
    expect(cmds()).toEqual(['check_update', 'run_update']);
    expect(updateState.state).toBe('downloading');
  });

  it('a manual check that read no version says so in the interface language for 6 s', async () => {
    answers.check_update = async () => unreachable;
    setLocale('de');
    try {
      await checkForUpdate(true);
    } finally {
      setLocale('en');
    }
    expect([updateState.state, shown()]).toEqual([
      'current',
      [['error', 'Suche nach Updates fehlgeschlagen - bitte später erneut versuchen.']],
    ]);
    await vi.advanceTimersByTimeAsync(5999);
    expect(toasts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(toasts).toHaveLength(0);
  });

  it('the start-up check is the automatic one', async () => {
    answers.check_update = async () => same;
    await startupUpdateCheck();
    expect([updateState.state, shown()]).toEqual(['current', []]);
  });
});

describe('installUpdate', () => {
  it.each([
    ['idle', ''],
    ['current', 'https://u.test/Setup.deb'],
    ['error', 'https://u.test/Setup.deb'],
    ['available', ''],
  ])('does nothing in state %s with url %j', async (state, url) => {
    Object.assign(updateState, { state, url });
    await installUpdate();
    expect([sent, shown(), updateState.state]).toEqual([[], [], state]);
  });

  it('shows its toasts for their own times', async () => {
    Object.assign(updateState, { state: 'available', url: newer.url, sha256: newer.sha256 });
    answers.run_update = () => Promise.reject('HTTP response code said error');
    await installUpdate();
    expect(toasts.map((t) => t.kind)).toEqual(['info', 'error']);
    await vi.advanceTimersByTimeAsync(5999);
    expect(toasts.map((t) => t.kind)).toEqual(['info', 'error']);
    await vi.advanceTimersByTimeAsync(1);
    expect(toasts.map((t) => t.kind)).toEqual(['info']);
    await vi.advanceTimersByTimeAsync(2000);
    expect(toasts).toHaveLength(0);
  });
});
