// The layer check refuses an upward or sideways include or import and accepts a downward one.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const check = (tree, files) => {
  const root = mkdtempSync(join(tmpdir(), 'layers-'));
  try {
    for (const [path, text] of Object.entries(files)) {
      mkdirSync(join(root, path, '..'), { recursive: true });
      writeFileSync(join(root, path), text);
    }
    return spawnSync(process.execPath, [join(import.meta.dirname, 'check_layers.mjs'), tree, root], { encoding: 'utf8' });
  } finally {
    rmSync(root, { recursive: true });
  }
};

const downward = check('host', {
  'session/a.cpp': '#include "api/url.h"\n#include "session/b.h"\n#include <vector>\n',
  'update/b.cpp': '#include "api/http_client.h"\n#include "command/host_events.h"\n',
  'app/c.cpp': '#include "update/updater.h"\n',
  'api/client.cpp': '#include <curl/curl.h>\n#include <openssl/ssl.h>\n',
  'api/client.h': '#include <string>\n// Over <openssl/ssl.h>.\n',
});
assert.equal(downward.status, 0, downward.stderr);

const downwardImports = check('ui', {
  'dashboard/Shell.tsx': [
    "import { SettingsView } from '../settings/SettingsView';",
    "import type { Bars } from '../chart/bars';",
    "import '../styles/dashboard.css';",
    '} from "../common/format";',
    "const lazy = import('./BotEditor');",
  ].join('\n'),
  'chart/fixture/main.tsx': "import { read } from '../../common/preferences';\nimport { bars } from '../bars';\n",
  'shell/AppShell.test.tsx': "vi.mock('../dashboard/DashboardShell', () => ({}));\n",
  'e2e/chart.e2e.ts': "import { bars } from '../chart/bars';\nimport { chromium } from 'playwright-core';\n",
  'vite.config.ts': "import { check } from './scripts/check-dist.mjs';\n",
  'node_modules/pkg/index.ts': "import '../../shell/AppShell';\n",
  'dist/assets/index.mjs': "import '../../shell/AppShell';\n",
});
assert.equal(downwardImports.status, 0, downwardImports.stderr);

for (const [tree, files, reported] of [
  ['host', { 'api/url.cpp': '#include "session/app_state.h"\n' }, 'api/url.cpp:1: api/ may not include session/'],
  ['host', { 'bridge/x.h': '\n#include "session/y.h"\n' }, 'bridge/x.h:2: bridge/ may not include session/'],
  ['host', { 'update/x.cpp': '#include "session/app_state.h"\n' }, 'update/x.cpp:1: update/ may not include session/'],
  ['host', { 'api/x.cpp': '#include "update/updater.h"\n' }, 'api/x.cpp:1: api/ may not include update/'],
  ['host', { 'base/x.h': '#include "elsewhere/y.h"\n' }, 'includes elsewhere/, which is not a host folder'],
  ['host', { 'extra/x.h': '' }, 'the folder extra has no level'],
  ['host', { 'api/roots.h': '#pragma once\n#include <openssl/types.h>\n' }, 'api/roots.h:2: a header may not include <openssl/types.h>'],
  ['host', { 'base/version.h.in': '# include <curl/curl.h>\n' }, 'base/version.h.in:1: a header may not include <curl/curl.h>'],
  ['ui', { 'settings/x.ts': "import { read } from '../dashboard/preferences';\n" }, 'settings/x.ts:1: settings/ may not import dashboard/'],
  ['ui', { 'common/x.test.ts': "\nimport { fakeHost } from '../shell/testing/fakeHost';\n" }, 'common/x.test.ts:2: common/ may not import shell/'],
  ['ui', { 'settings/x.ts': "export { a } from '../settings/a';\nexport * from '../chart/b';\n} from '../dashboard/c';\n" }, 'settings/x.ts:3: settings/ may not import dashboard/'],
  ['ui', { 'chart/x.ts': "const later = import('../settings/view');\n" }, 'chart/x.ts:1: chart/ may not import settings/'],
  ['ui', { 'dashboard/x.test.ts': "vi.mock('../shell/AppShell');\n" }, 'dashboard/x.test.ts:1: dashboard/ may not import shell/'],
  ['ui', { 'styles/motion.ts': "import { a } from '../common/a';\n" }, 'styles/motion.ts:1: styles/ may not import common/'],
  ['ui', { 'chart/fixture/main.tsx': "import { a } from '../../dashboard/a';\n" }, 'chart/fixture/main.tsx:1: chart/ may not import dashboard/'],
  ['ui', { 'src/main.tsx': "import { a } from '../e2e/fakeHost';\n" }, 'src/main.tsx:1: src/ may not import e2e/'],
  ['ui', { 'common/x.ts': "import contract from '../../contract/bridge.json';\n" }, 'imports ../, which is not an interface folder'],
  ['ui', { 'extra/x.ts': '' }, 'the folder extra has no level'],
]) {
  const result = check(tree, files);
  assert.equal(result.status, 1, JSON.stringify(files));
  assert.match(result.stderr, new RegExp(reported.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')));
}

assert.equal(check('elsewhere', {}).status, 2);
