// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { findInlineScripts, findLayoutProblems } from './check-dist.mjs';

const BUILT = [
  'assets/index-XyJ-C3ol.js',
  'assets/space-grotesk-latin-ext-wght-normal-D9tNdqV9.woff2',
  'assets/space-grotesk-latin-wght-normal-BhU9QXUp.woff2',
  'assets/space-grotesk-vietnamese-wght-normal-D0rl6rjA.woff2',
  'assets/style-DDLOGu9J.css',
  'index.html',
];

describe('findLayoutProblems', () => {
  it('accepts the page, one script, one style sheet and the three fonts', () => {
    expect(findLayoutProblems(BUILT)).toEqual([]);
  });

  it.each<[string, string[], string]>([
    ['a source map', [...BUILT, 'assets/index-XyJ-C3ol.js.map'], 'unexpected file assets/index-XyJ-C3ol.js.map'],
    ['a public file', [...BUILT, 'favicon.ico'], 'unexpected file favicon.ico'],
    ['a woff fallback', [...BUILT, 'assets/space-grotesk-latin-wght-normal-Ab12Cd34.woff'], 'unexpected file'],
    ['a second script', [...BUILT, 'assets/vendor-Q1w2E3r4.js'], 'expected exactly one file for the script, found 2'],
    ['a missing subset', BUILT.filter((file) => !file.includes('vietnamese')), 'the vietnamese font, found 0'],
    ['an unhashed script', BUILT.map((file) => file.replace(/index-.*\.js$/, 'index.js')), 'unexpected file assets/index.js'],
    ['a font outside assets', BUILT.map((file) => file.replace('assets/space-grotesk-latin-wght', 'space-grotesk-latin-wght')), 'the latin font, found 0'],
  ])('reports %s', (_case, files, problem) => {
    expect(findLayoutProblems(files).join('\n')).toContain(problem);
  });
});

describe('findInlineScripts', () => {
  it.each<[string, string, number]>([
    ['an external module script', '<script type="module" crossorigin src="/assets/index-XyJ-C3ol.js"></script>', 0],
    ['an inline module script', '<script type="module">import "/assets/x.js"</script>', 1],
    ['an inline script beside an external one', '<SCRIPT>window.x = 1</SCRIPT><script src="/a.js"></script>', 1],
    ['a data attribute named like src', '<script data-src="/a.js">void 0</script>', 1],
  ])('counts %s', (_case, html, count) => {
    expect(findInlineScripts(html)).toHaveLength(count);
  });
});
