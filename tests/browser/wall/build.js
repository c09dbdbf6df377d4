// Builds the wall test page (the real interface plus a handle on the wall's operations) into a
// temporary folder, once per process, with the project's own build configuration.
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../../..');
let built = null;

export function buildWallPage() {
  built ??= (async () => {
    const outDir = await fs.mkdtemp(path.join(os.tmpdir(), 'velmorant-wall-'));
    await build({
      configFile: path.join(repo, 'vite.config.js'),
      root: repo,
      logLevel: 'warn',
      build: { outDir, emptyOutDir: true, rollupOptions: { input: path.join(here, 'index.html') } },
    });
    // Served as the index, beside the static files, as the interface itself is.
    await fs.rename(path.join(outDir, 'tests/browser/wall/index.html'), path.join(outDir, 'index.html'));
    return outDir;
  })();
  return built;
}
