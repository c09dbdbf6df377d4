// The interface's layout: every file of src/lib lives in the folder of its concern, and the
// ground (the shell's page side, the command wrappers, the settings document, the languages and
// the themes) imports nothing above it.
import { describe, it, expect } from 'vitest';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const lib = join(dirname(fileURLToPath(import.meta.url)), 'lib');
const ground = ['shell', 'ipc', 'settings', 'i18n', 'theme'];

function filesUnder(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesUnder(join(dir, entry.name)) : [join(dir, entry.name)],
  );
}

/** The files of src/lib that `file` imports by a relative path, as paths below src/lib. */
function localImports(file) {
  const text = readFileSync(file, 'utf8');
  const specifiers = [...text.matchAll(/(?:\bfrom\s*|\bimport\s*\(?\s*)['"](\.{1,2}\/[^'"]+)['"]/g)].map((m) => m[1]);
  return specifiers.map((s) => relative(lib, resolve(dirname(file), s)));
}

describe('interface layout', () => {
  it('keeps no loose file in src/lib', () => {
    const loose = readdirSync(lib, { withFileTypes: true }).filter((e) => !e.isDirectory()).map((e) => e.name);
    expect(loose).toEqual([]);
  });

  it('lets the ground import only the ground', () => {
    const upward = ground
      .flatMap((folder) => filesUnder(join(lib, folder)))
      .flatMap((file) =>
        localImports(file)
          .filter((target) => !ground.includes(target.split('/')[0]))
          .map((target) => `${relative(lib, file)} -> ${target}`),
      );
    expect(upward).toEqual([]);
  });
});
