// The release tool's key pair and signed feed, checked with the minisign program itself.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const tool = join(import.meta.dirname, 'release.mjs');
const release = (...args) => spawnSync(process.execPath, [tool, ...args], { encoding: 'utf8' });
const folder = mkdtempSync(join(tmpdir(), 'release-'));
try {
  const keys = join(folder, 'keys');
  assert.equal(release('keygen', keys, '--unprotected').status, 0);
  const publicKey = readFileSync(join(keys, 'updater.pub'), 'utf8');
  const configured = readFileSync(join(keys, 'updater.pub.base64'), 'utf8').trim();
  assert.equal(configured.length, 152);
  assert.equal(Buffer.from(configured, 'base64').toString('utf8'), publicKey);
  const again = release('keygen', keys, '--unprotected');
  assert.equal(again.status, 1, 'an existing key is never overwritten');
  assert.equal(readFileSync(join(keys, 'updater.pub'), 'utf8'), publicKey);

  const packagePath = join(folder, 'quarrow');
  writeFileSync(packagePath, '\x7fELF new build');
  const signed = release('sign', join(keys, 'updater.key'), packagePath, '0.2.9', 'https://example.test/quarrow', 'Fixes');
  assert.equal(signed.status, 0, signed.stderr);
  const feed = JSON.parse(signed.stdout);
  assert.equal(feed.version, '0.2.9');
  assert.equal(feed.notes, 'Fixes');
  assert.match(feed.pub_date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
  const entry = feed.platforms['linux-x86_64'];
  assert.equal(entry.url, 'https://example.test/quarrow');
  const signature = Buffer.from(entry.signature, 'base64').toString('utf8');
  assert.equal(signature.split('\n')[2], 'trusted comment: version:0.2.9 platform:linux-x86_64 file:quarrow');

  const signatureFile = join(folder, 'from-feed.minisig');
  writeFileSync(signatureFile, signature);
  const verify = (message) => {
    writeFileSync(packagePath, message);
    return spawnSync('minisign', ['-V', '-p', join(keys, 'updater.pub'), '-m', packagePath, '-x', signatureFile]);
  };
  assert.equal(verify('\x7fELF new build').status, 0);
  assert.notEqual(verify('\x7fELF new buile').status, 0);

  for (const [version, url] of [['0.2.9-rc1', 'https://example.test/q'], ['v1', 'https://example.test/q'], ['0.2.9', 'http://example.test/q']]) {
    assert.equal(release('sign', join(keys, 'updater.key'), packagePath, version, url).status, 1, `${version} ${url}`);
  }
} finally {
  rmSync(folder, { recursive: true });
}
