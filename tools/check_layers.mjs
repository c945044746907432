#!/usr/bin/env node
// Fails when a host folder includes a folder on its own level or above it. The host's folders,
// lowest first; a folder may include its own headers and those of the levels below.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';

const levels = [['base'], ['command', 'api'], ['bridge', 'session', 'update'], ['shell', 'trading', 'platform'], ['app']];
const levelOf = new Map(levels.flatMap((folders, level) => folders.map((folder) => [folder, level])));

const root = process.argv[2] ?? join(import.meta.dirname, '..', 'host');

function* sources(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* sources(path);
    else if (/\.(h|cpp|in)$/.test(entry.name)) yield path;
  }
}

const faults = [];
for (const path of sources(root)) {
  const file = relative(root, path);
  const folder = file.split('/')[0];
  if (!levelOf.has(folder)) {
    faults.push(`${file}: the folder ${folder} has no level`);
    continue;
  }
  readFileSync(path, 'utf8')
    .split('\n')
    .forEach((line, index) => {
      const included = /^\s*#\s*include\s+"([^"/]+)\//.exec(line)?.[1];
      if (included === undefined || included === folder) return;
      if (!levelOf.has(included)) {
        faults.push(`${file}:${index + 1}: includes ${included}/, which is not a host folder`);
      } else if (levelOf.get(included) >= levelOf.get(folder)) {
        faults.push(`${file}:${index + 1}: ${folder}/ may not include ${included}/ (same level or above)`);
      }
    });
}

if (faults.length > 0) {
  process.stderr.write(`${faults.join('\n')}\n`);
  process.exit(1);
}
process.stdout.write(`host layers hold: ${levels.map((folders) => folders.join(', ')).join(' < ')}\n`);
