// Browser tests never leave the machine: a page's request beyond loopback is refused and reported,
// and the demo wall of a first start names only loopback addresses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, takeOutside } from './harness.js';

test('requests beyond loopback are refused and reported', async () => {
  const app = await openApp({ wait: '.shell' });
  try {
    const answers = await app.page.evaluate(async () => {
      const tryFetch = (url) => fetch(url).then(() => 'answered', () => 'refused');
      const img = new Image();
      const loaded = new Promise((resolve) => {
        img.onload = () => resolve('answered');
        img.onerror = () => resolve('refused');
      });
      img.src = 'https://pictures.example.org/a.png';
      return [await tryFetch('http://192.0.2.1/feed'), await loaded, await tryFetch(location.origin + '/index.html')];
    });
    assert.deepEqual(answers, ['refused', 'refused', 'answered']);
    assert.deepEqual(takeOutside().sort(), ['192.0.2.1', 'pictures.example.org']);
  } finally {
    await app.close();
  }
});

test('the demo wall of a first start is seeded with loopback addresses', async () => {
  const app = await openApp({ commands: { load_settings: {} } });
  try {
    await app.waitForCalls((calls) => calls.some((c) => c.cmd === 'save_settings' && 'widgets' in c.args.settings));
    const saved = app.callsOf('save_settings').find((c) => 'widgets' in c.args.settings).args.settings.widgets;
    const addresses = JSON.stringify(saved).match(/https?:\/\/[^"\s;]+/g);
    assert.ok(addresses.length >= 4, JSON.stringify(saved));
    for (const address of addresses) assert.match(address, /^http:\/\/127\.0\.0\.1:\d+\/demo\//);
  } finally {
    await app.close();
  }
});
