// Fails when a source file of the interface writes out a colour that a design token already names:
// such a literal should read the token from ui/styles/tokens.css instead.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const HEX = /#(?:[0-9a-f]{8}|[0-9a-f]{6}|[0-9a-f]{3,4})\b/gi;
const RGB = /rgba?\(\s*([\d.]+%?)[\s,]+([\d.]+%?)[\s,]+([\d.]+%?)(?:\s*[,/]\s*([\d.]+%?))?\s*\)/gi;
const TOKEN_DECLARATION = /(--[\w-]+)\s*:\s*([^;]+);/g;

/** Folders and files that are not the interface's own sources. */
const SKIPPED_FOLDERS = new Set(['node_modules', 'dist', 'test-results', 'e2e', 'testing']);
const SOURCE_FILE = /\.(css|ts|tsx|html)$/;
const TEST_FILE = /\.test\.(ts|tsx|mjs)$/;

/**
 * @param {string} component a number, or a percentage of 255
 * @param {number} scale what a plain number is multiplied by
 */
function byte(component, scale) {
  const value = component.endsWith('%') ? (Number.parseFloat(component) / 100) * 255 : Number.parseFloat(component) * scale;
  return Math.round(Math.min(255, Math.max(0, value))).toString(16).padStart(2, '0');
}

/**
 * A colour literal as eight lower-case hex digits (#rrggbbaa), or null when it is not one.
 * @param {string} literal "#abc", "#aabbcc80", "rgb(1 2 3 / 50%)", "rgba(1, 2, 3, 0.5)" and so on
 * @returns {string | null}
 */
export function normalizeColour(literal) {
  const text = literal.trim().toLowerCase();
  if (/^#[0-9a-f]+$/.test(text)) {
    const digits = text.slice(1);
    if (digits.length === 3 || digits.length === 4) {
      return `#${[...digits.padEnd(4, 'f')].map((digit) => digit + digit).join('')}`;
    }
    if (digits.length === 6 || digits.length === 8) return `#${digits.padEnd(8, 'f')}`;
    return null;
  }
  const rgb = new RegExp(`^${RGB.source}$`, 'i').exec(text);
  if (rgb === null) return null;
  const [, red = '', green = '', blue = '', alpha = '1'] = rgb;
  return `#${byte(red, 1)}${byte(green, 1)}${byte(blue, 1)}${byte(alpha, 255)}`;
}

/**
 * The colour tokens of a style sheet: each custom property whose value is one colour literal.
 * @param {string} css
 * @returns {Map<string, string>} normalized colour → token name
 */
export function colourTokens(css) {
  const tokens = new Map();
  for (const [, name, value] of css.matchAll(TOKEN_DECLARATION)) {
    const colour = normalizeColour(value ?? '');
    if (colour !== null && !tokens.has(colour)) tokens.set(colour, name);
  }
  return tokens;
}

/**
 * Colour literals in a source file that equal a token.
 * @param {string} text the file's text
 * @param {Map<string, string>} tokens from colourTokens
 * @returns {{ line: number, literal: string, token: string }[]}
 */
export function findStrayColours(text, tokens) {
  /** @type {{ line: number, literal: string, token: string }[]} */
  const found = [];
  text.split('\n').forEach((line, index) => {
    for (const [literal] of [...line.matchAll(HEX), ...line.matchAll(RGB)]) {
      const token = tokens.get(normalizeColour(literal) ?? '');
      if (token !== undefined) found.push({ line: index + 1, literal, token });
    }
  });
  return found;
}

/**
 * @param {string} dir
 * @param {string} tokenSheet
 * @returns {string[]} the interface's source files below dir, tests and the token sheet left out
 */
export function sourceFiles(dir, tokenSheet) {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && SOURCE_FILE.test(entry.name) && !TEST_FILE.test(entry.name))
    .map((entry) => join(entry.parentPath, entry.name))
    .filter((path) => path !== tokenSheet && !relative(dir, path).split(sep).some((part) => SKIPPED_FOLDERS.has(part)));
}

/**
 * Checks every source file of the interface in uiDir against ui/styles/tokens.css.
 * @param {string} uiDir
 * @returns {string[]} one line per stray literal: "path:line: literal is --token"
 */
export function checkTokens(uiDir) {
  const tokenSheet = join(uiDir, 'styles', 'tokens.css');
  const tokens = colourTokens(readFileSync(tokenSheet, 'utf8'));
  return sourceFiles(uiDir, tokenSheet).flatMap((path) =>
    findStrayColours(readFileSync(path, 'utf8'), tokens).map(
      ({ line, literal, token }) => `${relative(uiDir, path).split(sep).join('/')}:${line}: ${literal} is var(${token})`,
    ),
  );
}

function main() {
  const problems = checkTokens(fileURLToPath(new URL('..', import.meta.url)));
  if (problems.length > 0) {
    console.error(`token check failed:\n  ${problems.join('\n  ')}`);
    process.exit(1);
  }
  console.log('token check passed: no colour literal repeats a token');
}

if (process.argv[1] !== undefined && import.meta.url === pathToFileURL(process.argv[1]).href) {
  main();
}
