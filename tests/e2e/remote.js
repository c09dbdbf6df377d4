// Remote control for end-to-end tests, embedded only in the velmorant-dashboard-e2e build. It
// reads `e2e.port` from the settings document, then asks the test's server on 127.0.0.1 for
// scripts to evaluate in the page and reports events from the core. With `e2e.holdShow` the
// page's show_main_window calls are dropped (to exercise the startup watchdog; `__e2eShowHeld`
// tells that one was); with `e2e.probeUrl` every probe_url asks for that address instead (a
// loopback stand-in for the maker's pages).
(() => {
  const handler = window.webkit.messageHandlers.velmorant;
  const key = window.__velmorantBridgeKey;
  const postRaw = handler.postMessage.bind(handler);
  const post = (msg) => postRaw({ ...msg, key });
  let config = null;
  const ready = post({ cmd: 'load_settings', args: {} }).then((reply) => {
    config = JSON.parse(reply).ok?.e2e ?? {};
    return config;
  });

  handler.postMessage = async (msg) => {
    await ready;
    if (config.holdShow && msg?.cmd === 'show_main_window') {
      window.__e2eShowHeld = true;
      return new Promise(() => {});
    }
    if (config.probeUrl && msg?.cmd === 'probe_url') return postRaw({ ...msg, args: { ...msg.args, url: config.probeUrl } });
    return postRaw(msg);
  };

  const base = () => `http://127.0.0.1:${config.port}`;
  const send = (path, body) =>
    fetch(base() + path, { method: 'POST', body: JSON.stringify(body) }).catch(() => {});

  let deliver = null;
  Object.defineProperty(window, '__velmorantEvent', {
    configurable: true,
    get: () => (name, payload) => {
      send('/event', { name, payload });
      if (deliver) deliver(name, payload);
    },
    set: (fn) => {
      deliver = fn;
    },
  });

  window.__e2eInvoke = async (cmd, args = {}) => {
    const answer = JSON.parse(await post({ cmd, args }));
    if ('err' in answer) throw answer.err;
    return answer.ok;
  };

  async function loop() {
    await ready;
    if (!config.port) return;
    for (;;) {
      let job;
      try {
        job = await (await fetch(base() + '/next')).json();
      } catch {
        await new Promise((r) => setTimeout(r, 200));
        continue;
      }
      if (!job || job.id == null) continue;
      try {
        const value = await (0, eval)(job.js);
        send('/result', { id: job.id, ok: value === undefined ? null : value });
      } catch (e) {
        send('/result', { id: job.id, err: typeof e === 'string' ? e : String(e?.message ?? e) });
      }
    }
  }
  loop();
})();
