// @vitest-environment node
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { checkTokens, colourTokens, findStrayColours, normalizeColour } from './check-tokens.mjs';

const TOKENS = colourTokens(`
  :root {
    --color-panel: #ffffff06;
    --color-heading: #E2E7ED;
    --color-glass-rgb: 72 94 126;
    --radius-pill: 999px;
    --color-muted: rgb(89 99 113);
  }
`);

describe('normalizeColour', () => {
  it.each<[string, string | null]>([
    ['#fff', '#ffffffff'],
    ['#FFF8', '#ffffff88'],
    ['#e2e7ed', '#e2e7edff'],
    ['#768BA817', '#768ba817'],
    ['rgb(226, 231, 237)', '#e2e7edff'],
    ['rgba(118, 139, 168, 0.09)', '#768ba817'],
    ['rgb(118 139 168 / 9%)', '#768ba817'],
    ['#12345', null],
    ['red', null],
  ])('%s is %s', (literal, normalized) => {
    expect(normalizeColour(literal)).toBe(normalized);
  });
});

describe('colourTokens', () => {
  it('keeps only custom properties whose whole value is one colour', () => {
    expect([...TOKENS]).toEqual([
      ['#ffffff06', '--color-panel'],
      ['#e2e7edff', '--color-heading'],
      ['#596371ff', '--color-muted'],
    ]);
  });
});

describe('findStrayColours', () => {
  it('reports each literal equal to a token, with its line, in any spelling', () => {
    const css = ['.a {', '  color: #E2E7ED;', '  background: #ffffff06;', '  border-color: rgba(89, 99, 113, 1);', '}'].join('\n');

    expect(findStrayColours(css, TOKENS)).toEqual([
      { line: 2, literal: '#E2E7ED', token: '--color-heading' },
      { line: 3, literal: '#ffffff06', token: '--color-panel' },
      { line: 4, literal: 'rgba(89, 99, 113, 1)', token: '--color-muted' },
    ]);
  });

  it.each<[string, string]>([
    ['the token itself', 'color: var(--color-heading);'],
    ['the same colour at another opacity', 'color: #e2e7ed80;'],
    ['a colour that is no token', "const label = '#27313d';"],
    ['a component of a token triple', 'background: rgb(var(--color-glass-rgb) / 16%);'],
    ['an element id', 'document.querySelector("#root")'],
  ])('ignores %s', (_case, line) => {
    expect(findStrayColours(line, TOKENS)).toEqual([]);
  });
});

describe("the interface's sources", () => {
  it('write no colour that a token names', () => {
    expect(checkTokens(fileURLToPath(new URL('..', import.meta.url)))).toEqual([]);
  });
});
