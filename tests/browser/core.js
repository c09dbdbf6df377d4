// The real core behind the bridge double: one command through velmorant-invoke (the real
// dispatcher on the in-memory shell) in a private HOME, with the loopback guard of the end-to-end
// runs.
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { BUILD, programEnv } from '../e2e/app.js';

const run = promisify(execFile);

/** The command's value; its refusal text is thrown, as the bridge double answers it. */
export async function runCore(home, cmd, args = {}, env = {}) {
  try {
    const { stdout } = await run(join(BUILD, 'velmorant-invoke'), [cmd, JSON.stringify(args)], {
      env: programEnv(home, '', env),
    });
    return JSON.parse(stdout);
  } catch (e) {
    if (e.code !== 1) throw e;
    throw e.stderr.trim();
  }
}
