// The harness's own process helpers, on real processes: a process tree with names and times, and
// what counts as ended (a zombie does: it answers signals but runs no more).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { processEnded, processTree, waitFor } from './app.js';

/** A shell that leaves a child it never reaps: the child's pid, and the parent to stop. */
async function parentOfAZombie() {
  // The shell becomes `sleep 30`, which never waits for the short sleep started before it.
  const parent = spawn('sh', ['-c', 'sleep 0.1 & echo $!; exec sleep 30'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const [line] = await once(parent.stdout, 'data');
  return { parent, child: Number(String(line).trim()) };
}

test('a zombie counts as ended, though it still answers signal 0', async (t) => {
  const { parent, child } = await parentOfAZombie();
  t.after(() => parent.kill());
  assert.equal(processEnded(parent.pid), false);
  await waitFor(() => processEnded(child), { timeout: 5000, what: 'the child to end' });
  assert.doesNotThrow(() => process.kill(child, 0), 'the zombie is still there to be reaped');
  parent.kill();
  await once(parent, 'exit');
  await waitFor(() => processEnded(parent.pid), { timeout: 5000, what: 'the parent to end' });
});

test('a process tree holds the process and its descendants, with their names and times', async (t) => {
  const { parent, child } = await parentOfAZombie();
  t.after(() => parent.kill());
  const tree = await waitFor(() => {
    const found = processTree(parent.pid);
    return found.length === 2 && found;
  }, { what: 'the two processes' });
  assert.deepEqual(tree.map((p) => p.pid), [parent.pid, child]);
  assert.deepEqual(tree.map((p) => p.name), ['sleep', 'sleep']);
  for (const p of tree) assert.ok(Number.isInteger(p.ticks) && p.ticks >= 0, JSON.stringify(p));
  assert.deepEqual(processTree(2 ** 30), []);
});
