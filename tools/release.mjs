#!/usr/bin/env node
// Release tool for maintainers: the updater's key pair, signed packages and the feed document.
// Signing runs the minisign program, so keys and signatures are minisign's own format.
//
//   node tools/release.mjs keygen FOLDER [--unprotected]
//       makes FOLDER/updater.key (secret; password-protected unless --unprotected),
//       FOLDER/updater.pub and FOLDER/updater.pub.base64 (the QUARROW_UPDATER_PUBKEY value)
//   node tools/release.mjs sign SECRET_KEY PACKAGE VERSION URL [NOTES] [--platform=NAME] [--feed=FILE]
//       signs PACKAGE into PACKAGE.minisig with the trusted comment
//       "version:VERSION platform:NAME file:PACKAGE's name" and prints the feed document that offers
//       it at URL. NAME is linux-x86_64 (the default; PACKAGE is the executable) or windows-x86_64
//       (PACKAGE is the installer). With --feed, the document is FILE's, a feed of the same version,
//       with this platform's entry added or replaced.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';

// Each platform's package starts with its executable format's magic bytes.
const packageFormats = {
  'linux-x86_64': { magic: Buffer.from('\x7fELF', 'latin1'), name: 'an ELF executable' },
  'windows-x86_64': { magic: Buffer.from('MZ', 'latin1'), name: 'a Windows installer' },
};

const fail = (message) => {
  process.stderr.write(`release: ${message}\n`);
  process.exit(1);
};

const minisign = (args) => {
  const result = spawnSync('minisign', args, { stdio: ['inherit', 'ignore', 'inherit'] });
  if (result.error) fail(`could not run minisign (${result.error.code}); install the minisign package`);
  if (result.status !== 0) fail(`minisign ${args[0]} failed`);
};

function keygen(folder, unprotected) {
  const secretKey = join(folder, 'updater.key');
  const publicKey = join(folder, 'updater.pub');
  if (existsSync(secretKey)) fail(`${secretKey} exists; keep it or move it away first`);
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  minisign(['-G', ...(unprotected ? ['-W'] : []), '-p', publicKey, '-s', secretKey]);
  writeFileSync(join(folder, 'updater.pub.base64'), `${readFileSync(publicKey).toString('base64')}\n`);
}

function sign(secretKey, packagePath, version, url, notes = '', { platform = 'linux-x86_64', feed: feedPath } = {}) {
  if (!/^\d{1,9}(\.\d{1,9})*$/.test(version)) fail(`${version} is not a version of dotted numbers`);
  if (!url.startsWith('https://')) fail('the package URL must be an https URL');
  const format = packageFormats[platform];
  if (format === undefined) fail(`${platform} is not one of ${Object.keys(packageFormats).join(', ')}`);
  if (!readFileSync(packagePath).subarray(0, format.magic.length).equals(format.magic)) {
    fail(`${packagePath} is not ${format.name}, the package of ${platform}`);
  }
  const base = feedPath === undefined ? { version, notes, platforms: {} } : JSON.parse(readFileSync(feedPath, 'utf8'));
  if (base.version !== version) fail(`${feedPath} offers version ${base.version}, not ${version}`);
  if (notes !== '') base.notes = notes;
  minisign(['-S', '-s', secretKey, '-m', packagePath, '-t', `version:${version} platform:${platform} file:${basename(packagePath)}`]);
  const signature = readFileSync(`${packagePath}.minisig`).toString('base64');
  const feed = {
    version,
    notes: base.notes,
    pub_date: new Date().toISOString().replace(/\.\d{3}Z$/, 'Z'),
    platforms: { ...base.platforms, [platform]: { url, signature } },
  };
  process.stdout.write(`${JSON.stringify(feed, null, 2)}\n`);
}

const [command, ...words] = process.argv.slice(2);
const options = Object.fromEntries(
  words.filter((word) => word.startsWith('--') && word.includes('=')).map((word) => word.slice(2).split(/=(.*)/s, 2)),
);
const args = words.filter((word) => !(word.startsWith('--') && word.includes('=')));
const known = command === 'sign' ? ['platform', 'feed'] : [];
const unknown = Object.keys(options).filter((name) => !known.includes(name));
if (unknown.length > 0) {
  fail(`unknown option --${unknown[0]}`);
} else if (command === 'keygen' && args.length >= 1 && args.length <= 2) {
  keygen(args[0], args[1] === '--unprotected');
} else if (command === 'sign' && args.length >= 4 && args.length <= 5) {
  const [secretKey, packagePath, version, url, notes] = args;
  sign(secretKey, packagePath, version, url, notes, options);
} else {
  fail('usage: release.mjs keygen FOLDER [--unprotected] | sign SECRET_KEY PACKAGE VERSION URL [NOTES] [--platform=NAME] [--feed=FILE]');
}
