#!/usr/bin/env node
// Release tool for maintainers: the updater's key pair, signed packages and the feed document.
// Signing runs the minisign program, so keys and signatures are minisign's own format.
//
//   node tools/release.mjs keygen FOLDER [--unprotected]
//       makes FOLDER/updater.key (secret; password-protected unless --unprotected),
//       FOLDER/updater.pub and FOLDER/updater.pub.base64 (the QUARROW_UPDATER_PUBKEY value)
//   node tools/release.mjs sign SECRET_KEY PACKAGE VERSION URL [NOTES]
//       signs PACKAGE (the executable) into PACKAGE.minisig with the trusted comment
//       "version:VERSION platform:linux-x86_64 file:NAME" and prints the feed document that offers it at URL
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';

const platform = 'linux-x86_64';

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

function sign(secretKey, packagePath, version, url, notes = '') {
  if (!/^\d{1,9}(\.\d{1,9})*$/.test(version)) fail(`${version} is not a version of dotted numbers`);
  if (!url.startsWith('https://')) fail('the package URL must be an https URL');
  minisign(['-S', '-s', secretKey, '-m', packagePath, '-t', `version:${version} platform:${platform} file:${basename(packagePath)}`]);
  const signature = readFileSync(`${packagePath}.minisig`).toString('base64');
  const feed = {
    version,
    notes,
    pub_date: new Date().toISOString().replace(/\.\d{3}Z$/, 'Z'),
    platforms: { [platform]: { url, signature } },
  };
  process.stdout.write(`${JSON.stringify(feed, null, 2)}\n`);
}

const [command, ...args] = process.argv.slice(2);
if (command === 'keygen' && args.length >= 1 && args.length <= 2) {
  keygen(args[0], args[1] === '--unprotected');
} else if (command === 'sign' && args.length >= 4 && args.length <= 5) {
  sign(...args);
} else {
  fail('usage: release.mjs keygen FOLDER [--unprotected] | sign SECRET_KEY PACKAGE VERSION URL [NOTES]');
}
