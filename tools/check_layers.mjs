#!/usr/bin/env node
// Fails when a folder uses a folder on its own level or above it: the host's includes, or the
// interface's relative imports. Each tree's folders, lowest first; a folder may use its own files
// and those of the levels below. The host's headers also keep libcurl and OpenSSL out of sight.
//   check_layers.mjs host|ui [root]
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';

const trees = {
  host: {
    name: 'host',
    aFolder: 'a host folder',
    verb: 'include',
    levels: [['base'], ['command', 'api'], ['bridge', 'session', 'update'], ['shell', 'trading', 'platform'], ['app']],
    sources: /\.(h|cpp|in)$/,
    skipped: [],
    onlyInFolders: false,
    // libcurl and OpenSSL stay inside the sources that use them: no header names them.
    hiddenFromHeaders: { headers: /\.h(\.in)?$/, include: /^\s*#\s*include\s*<((openssl|curl)\/[^>]*)>/ },
    // Includes name the folder first: "api/url.h".
    usedFolders: (line) => [/^\s*#\s*include\s+"([^"/]+)\//.exec(line)?.[1]].filter((folder) => folder !== undefined),
  },
  ui: {
    name: 'interface',
    aFolder: 'an interface folder',
    verb: 'import',
    levels: [['styles'], ['common'], ['chart'], ['settings'], ['dashboard'], ['shell'], ['src', 'e2e', 'scripts']],
    sources: /\.(ts|tsx|mjs)$/,
    // Dependencies and the built page; the build's configuration sits beside the folders.
    skipped: ['node_modules', 'dist'],
    onlyInFolders: true,
    // Static, side-effect, dynamic and mocked imports, resolved from the importing file's folder.
    usedFolders: (line, file) =>
      [...line.matchAll(/(?:\bfrom|\bimport|\bmock)\s*\(?\s*['"](\.\.?\/[^'"]*)['"]/g)].map(
        ([, specifier]) => join(dirname(file), specifier).split(sep)[0],
      ),
  },
};

const tree = Object.hasOwn(trees, process.argv[2] ?? '') ? trees[process.argv[2]] : undefined;
if (tree === undefined) {
  process.stderr.write(`usage: check_layers.mjs ${Object.keys(trees).join('|')} [root]\n`);
  process.exit(2);
}
const root = resolve(process.argv[3] ?? join(import.meta.dirname, '..', process.argv[2]));
const levelOf = new Map(tree.levels.flatMap((folders, level) => folders.map((folder) => [folder, level])));

function* sources(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    if (tree.skipped.includes(entry.name)) continue;
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* sources(path);
    else if (tree.sources.test(entry.name) && !(tree.onlyInFolders && folder === root)) yield path;
  }
}

const faults = [];
for (const path of sources(root)) {
  const file = relative(root, path);
  const folder = file.split(sep)[0];
  if (!levelOf.has(folder)) {
    faults.push(`${file}: the folder ${folder} has no level`);
    continue;
  }
  readFileSync(path, 'utf8')
    .split('\n')
    .forEach((line, index) => {
      const { headers, include } = tree.hiddenFromHeaders ?? {};
      const hidden = headers?.test(file) ? include.exec(line)?.[1] : undefined;
      if (hidden !== undefined) faults.push(`${file}:${index + 1}: a header may not include <${hidden}>`);
      for (const used of tree.usedFolders(line, file)) {
        if (used === folder) continue;
        if (!levelOf.has(used)) {
          faults.push(`${file}:${index + 1}: ${tree.verb}s ${used}/, which is not ${tree.aFolder}`);
        } else if (levelOf.get(used) >= levelOf.get(folder)) {
          faults.push(`${file}:${index + 1}: ${folder}/ may not ${tree.verb} ${used}/ (same level or above)`);
        }
      }
    });
}

if (faults.length > 0) {
  process.stderr.write(`${faults.join('\n')}\n`);
  process.exit(1);
}
process.stdout.write(`${tree.name} layers hold: ${tree.levels.map((folders) => folders.join(', ')).join(' < ')}\n`);
