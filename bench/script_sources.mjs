// The page's minified script read back through its source map: which library or folder of ui/ a
// stretch of it came from.

import { createRequire } from 'node:module';
import { join } from 'node:path';
import { UI_DIR } from './static_page.mjs';

export const { SourceMapConsumer } = createRequire(join(UI_DIR, 'package.json'))('source-map-js');

/** The group of a source: its npm package, or "ui/<folder>" for ours. */
export function groupOf(source) {
  const library = /node_modules\/((?:@[^/]+\/)?[^/]+)/.exec(source ?? '');
  if (library !== null) return library[1];
  const ours = /(?:^|\/)ui\/([^/]+)\//.exec(source ?? '') ?? /^(?:\.\.\/)+([^./][^/]*)\//.exec(source ?? '');
  return ours === null ? '(unmapped)' : `ui/${ours[1]}`;
}
