// Size of the page's one script, gzipped (level 9) as a whole, beside the goal, and what each
// library and each of our folders adds: the page is built with a source map into a scratch folder,
// every stretch of the minified script is given to the file it came from, and each group's stretches
// are gzipped alone (so the parts add up to a little more than the whole). Figures only.
// Usage: node bench/script_size.mjs

import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { groupOf, SourceMapConsumer } from './script_sources.mjs';
import { buildPage } from './static_page.mjs';

const GOAL_BYTES = 200_000;

/** The minified text of `code` given to each group by the source map. */
function textByGroup(code, map) {
  const lines = code.split('\n');
  const groups = new Map();
  let previous = null;
  const take = (mapping, endLine, endColumn) => {
    const line = lines[mapping.generatedLine - 1];
    const end = endLine === mapping.generatedLine ? endColumn : line.length;
    const group = groupOf(mapping.source);
    groups.set(group, (groups.get(group) ?? '') + line.slice(mapping.generatedColumn, end));
  };
  new SourceMapConsumer(map).eachMapping(
    (mapping) => {
      if (previous !== null) take(previous, mapping.generatedLine, mapping.generatedColumn);
      previous = mapping;
    },
    null,
    SourceMapConsumer.GENERATED_ORDER,
  );
  if (previous !== null) take(previous, -1, 0);
  return groups;
}

const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;

const outDir = buildPage(['--sourcemap']);
try {
  const assets = join(outDir, 'assets');
  const scripts = readdirSync(assets).filter((name) => name.endsWith('.js'));
  if (scripts.length !== 1) throw new Error(`expected one script, found ${scripts.length}`);
  const code = readFileSync(join(assets, scripts[0]), 'utf8');
  const map = JSON.parse(readFileSync(join(assets, `${scripts[0]}.map`), 'utf8'));
  const total = gzipSync(code, { level: 9 }).length;
  console.log(`The one script: ${kb(total)} gzipped (${kb(code.length)} minified), goal <= ${kb(GOAL_BYTES)}: ${kb(GOAL_BYTES - total)} to spare`);
  const rows = [...textByGroup(code, map)]
    .map(([group, text]) => ({ group, minified: text.length, gzipped: gzipSync(text, { level: 9 }).length }))
    .sort((a, b) => b.gzipped - a.gzipped);
  for (const { group, minified, gzipped } of rows) {
    console.log(`  ${group.padEnd(36)} ${kb(gzipped).padStart(9)} gzipped alone ${kb(minified).padStart(9)} minified`);
  }
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
