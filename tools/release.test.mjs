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

  // The Windows installer, added to the Linux feed of the same release.
  writeFileSync(packagePath, '\x7fELF new build');
  const linuxFeed = join(folder, 'latest.json');
  writeFileSync(linuxFeed, release('sign', join(keys, 'updater.key'), packagePath, '0.2.9', 'https://example.test/quarrow', 'Fixes').stdout);
  const installer = join(folder, 'quarrow-0.2.9-setup.exe');
  writeFileSync(installer, 'MZ installer');
  const signWindows = (...rest) =>
    release('sign', join(keys, 'updater.key'), installer, '0.2.9', 'https://example.test/setup.exe', ...rest);
  const both = signWindows('--platform=windows-x86_64', `--feed=${linuxFeed}`);
  assert.equal(both.status, 0, both.stderr);
  const merged = JSON.parse(both.stdout);
  assert.equal(merged.notes, 'Fixes');
  assert.deepEqual(Object.keys(merged.platforms).sort(), ['linux-x86_64', 'windows-x86_64']);
  assert.deepEqual(merged.platforms['linux-x86_64'], JSON.parse(readFileSync(linuxFeed, 'utf8')).platforms['linux-x86_64']);
  const windowsEntry = merged.platforms['windows-x86_64'];
  assert.equal(windowsEntry.url, 'https://example.test/setup.exe');
  const windowsSignature = Buffer.from(windowsEntry.signature, 'base64').toString('utf8');
  assert.equal(
    windowsSignature.split('\n')[2],
    'trusted comment: version:0.2.9 platform:windows-x86_64 file:quarrow-0.2.9-setup.exe',
  );
  writeFileSync(signatureFile, windowsSignature);
  const verifyInstaller = spawnSync('minisign', ['-V', '-p', join(keys, 'updater.pub'), '-m', installer, '-x', signatureFile]);
  assert.equal(verifyInstaller.status, 0);

  // Each refusal leaves the signature that was there.
  const before = readFileSync(`${installer}.minisig`, 'utf8');
  const refusals = [
    ['an unknown platform', ['--platform=darwin-aarch64']],
    ['an installer as the Linux package', []],
    ['an unknown option', ['--platform=windows-x86_64', '--channel=beta']],
    ['a feed of another version', ['--platform=windows-x86_64', `--feed=${linuxFeed}`]],
  ];
  writeFileSync(linuxFeed, JSON.stringify({ ...merged, version: '0.2.8' }));
  for (const [name, rest] of refusals) {
    const refused = signWindows(...rest);
    assert.equal(refused.status, 1, name);
    assert.equal(refused.stdout, '', name);
  }
  assert.equal(readFileSync(`${installer}.minisig`, 'utf8'), before);
  writeFileSync(installer, '\x7fELF new build');
  assert.equal(signWindows('--platform=windows-x86_64').status, 1, 'an ELF executable as the Windows installer');
} finally {
  rmSync(folder, { recursive: true });
}
