// Fails the build when ui/dist (or $QUARROW_UI_DIST) holds anything but the page, one script, one style sheet and the
// three Space Grotesk font files, or when the page carries an inline script.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const HASH = '[A-Za-z0-9_-]{8,}';

/** Each expected file: a description and the pattern its path (relative to dist, with "/") must match. */
export const EXPECTED_FILES = [
  { name: 'index.html', pattern: /^index\.html$/ },
  { name: 'the script', pattern: new RegExp(`^assets/[\\w.-]+-${HASH}\\.js$`) },
  { name: 'the style sheet', pattern: new RegExp(`^assets/[\\w.-]+-${HASH}\\.css$`) },
  ...['latin', 'latin-ext', 'vietnamese'].map((subset) => ({
    name: `the ${subset} font`,
    pattern: new RegExp(`^assets/space-grotesk-${subset}-wght-normal-${HASH}\\.woff2$`),
  })),
];

/**
 * Compares a listing of dist with the expected files.
 * @param {string[]} files paths relative to dist, separated by "/"
 * @returns {string[]} one sentence per problem; empty when the listing is exactly as expected
 */
export function findLayoutProblems(files) {
  const problems = [];
  for (const expected of EXPECTED_FILES) {
    const matches = files.filter((file) => expected.pattern.test(file));
    if (matches.length !== 1) {
      problems.push(`expected exactly one file for ${expected.name}, found ${matches.length}`);
    }
  }
  for (const file of files) {
    if (!EXPECTED_FILES.some((expected) => expected.pattern.test(file))) {
      problems.push(`unexpected file ${file}`);
    }
  }
  return problems;
}

/**
 * Finds script elements without a src attribute.
 * @param {string} html
 * @returns {string[]}
 */
export function findInlineScripts(html) {
  const openingTags = html.match(/<script\b[^>]*>/gi) ?? [];
  return openingTags.filter((tag) => !/\ssrc\s*=/i.test(tag));
}

/**
 * @param {string} dir
 * @returns {string[]} every file below dir, relative to it, separated by "/"
 */
function listFiles(dir) {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(dir, join(entry.parentPath, entry.name)).split(sep).join('/'))
    .sort();
}

function main() {
  const distDir = process.env.QUARROW_UI_DIST ?? fileURLToPath(new URL('../dist/', import.meta.url));
  const problems = findLayoutProblems(listFiles(distDir));
  const inlineScripts = findInlineScripts(readFileSync(join(distDir, 'index.html'), 'utf8'));
  problems.push(...inlineScripts.map((tag) => `index.html has an inline script: ${tag}`));
  if (problems.length > 0) {
    console.error(`dist check failed:\n  ${problems.join('\n  ')}`);
    process.exit(1);
  }
  console.log('dist check passed: index.html, one script, one style sheet, three fonts');
}

if (process.argv[1] !== undefined && import.meta.url === pathToFileURL(process.argv[1]).href) {
  main();
}
