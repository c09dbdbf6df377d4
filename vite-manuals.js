// The seven user manuals, built from manual/: each page links the one style sheet of them all,
// manual/manual.css, and is served with that sheet put inline in its place, so that it stands on
// its own wherever it is opened (the palette's fallbacks are for a page opened outside the
// program). The build writes the pages to manual/ beside the interface; the dev server serves
// them at the same place.
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const folder = join(dirname(fileURLToPath(import.meta.url)), 'manual/');
const styleLink = '    <link rel="stylesheet" href="manual.css" />\n';

/** The file names of the manuals, in name order. */
export function manualPages() {
  return readdirSync(folder)
    .filter((name) => name.endsWith('.html'))
    .sort();
}

/** The page `name` as it is served: the link to the shared sheet replaced by the sheet itself. */
export function renderManual(name) {
  const page = readFileSync(folder + name, 'utf8');
  if (!page.includes(styleLink)) throw new Error(`manual/${name} does not link manual.css`);
  const css = readFileSync(folder + 'manual.css', 'utf8')
    .trimEnd()
    .split('\n')
    .map((line) => (line ? '      ' + line : line))
    .join('\n');
  return page.replace(styleLink, () => `    <style>\n${css}\n    </style>\n`);
}

export function manuals() {
  return {
    name: 'velmorant-manuals',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const name = /^\/manual\/([\w]+\.html)$/.exec(req.url.split('?')[0])?.[1];
        if (!name || !manualPages().includes(name)) return next();
        res.setHeader('Content-Type', 'text/html; charset=utf-8');
        res.end(renderManual(name));
      });
    },
    buildStart() {
      this.addWatchFile(folder + 'manual.css');
      for (const name of manualPages()) this.addWatchFile(folder + name);
    },
    generateBundle() {
      for (const name of manualPages()) {
        this.emitFile({ type: 'asset', fileName: `manual/${name}`, source: renderManual(name) });
      }
    },
  };
}
