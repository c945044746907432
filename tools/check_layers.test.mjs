// The layer check refuses an upward or sideways include and accepts a downward one.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const check = (files) => {
  const root = mkdtempSync(join(tmpdir(), 'layers-'));
  try {
    for (const [path, text] of Object.entries(files)) {
      mkdirSync(join(root, path, '..'), { recursive: true });
      writeFileSync(join(root, path), text);
    }
    return spawnSync(process.execPath, [join(import.meta.dirname, 'check_layers.mjs'), root], { encoding: 'utf8' });
  } finally {
    rmSync(root, { recursive: true });
  }
};

const downward = check({
  'session/a.cpp': '#include "api/url.h"\n#include "session/b.h"\n#include <vector>\n',
  'update/b.cpp': '#include "api/http_client.h"\n#include "command/host_events.h"\n',
  'app/c.cpp': '#include "update/updater.h"\n',
});
assert.equal(downward.status, 0, downward.stderr);

for (const [files, reported] of [
  [{ 'api/url.cpp': '#include "session/app_state.h"\n' }, 'api/url.cpp:1: api/ may not include session/'],
  [{ 'bridge/x.h': '\n#include "session/y.h"\n' }, 'bridge/x.h:2: bridge/ may not include session/'],
  [{ 'update/x.cpp': '#include "session/app_state.h"\n' }, 'update/x.cpp:1: update/ may not include session/'],
  [{ 'api/x.cpp': '#include "update/updater.h"\n' }, 'api/x.cpp:1: api/ may not include update/'],
  [{ 'base/x.h': '#include "elsewhere/y.h"\n' }, 'includes elsewhere/, which is not a host folder'],
  [{ 'extra/x.h': '' }, 'the folder extra has no level'],
]) {
  const result = check(files);
  assert.equal(result.status, 1, JSON.stringify(files));
  assert.match(result.stderr, new RegExp(reported.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')));
}
