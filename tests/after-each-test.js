// Registers a hook that runs after every test of the file that imports it, when that file runs as
// tests (node --test, or a *.test.js file run directly); scripts such as the benchmarks that
// borrow the harnesses stay plain programs.
import { afterEach } from 'node:test';

const runningTests = Boolean(process.env.NODE_TEST_CONTEXT) || /\.test\.[cm]?js$/.test(process.argv[1] ?? '');

export function afterEachTest(hook) {
  if (runningTests) afterEach(hook);
}
