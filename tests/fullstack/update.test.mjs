// The self-update end to end: the built app, run from a copy as a user's installation would be,
// against the demo service that publishes a newer signed build (make-next-release.sh).
// Usage: node update.test.mjs <quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder> <releases folder> <next version>

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor } from '../support/wait.mjs';
import { dashboardShown, readView, signIn } from './app_page.mjs';
import { stackArguments, startStack, waitUntil } from './stack.mjs';

const { binary, serviceBinary, port, certificateFolder, screenshotFolder } = stackArguments(process.argv.slice(2), 'update.test.mjs');
const [releases, nextVersion] = process.argv.slice(7);
if (!nextVersion) {
  console.error('usage: node update.test.mjs <quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder> <releases folder> <next version>');
  process.exit(2);
}

const TRADER = { email: 'trader@demo.quarrow.test', password: 'demo-trader-password' };
const PACKAGE = join(releases, `quarrow-${nextVersion}`);
const PACKAGE_PATH = `/v1/releases/quarrow-${nextVersion}`;
const CHECK_TIME_LIMIT_MS = 15_000;

describe('updating itself from the signed feed', { timeout: 600_000 }, () => {
  const installation = join(screenshotFolder, '..', 'installation');
  const installed = join(installation, 'quarrow');
  const original = readFileSync(binary);
  const release = readFileSync(PACKAGE);
  let stack;
  let service;
  let session = null;

  /** The built program as the only file of a fresh installation folder. */
  function install() {
    rmSync(installation, { recursive: true, force: true });
    mkdirSync(installation, { recursive: true });
    copyFileSync(binary, installed);
  }

  const installationFiles = () => readdirSync(installation);
  const invoke = async (operation, args) => session.invoke(operation, args);
  const version = async () => (await invoke('app:version')).value;

  async function startApp() {
    session = await stack.startApp();
    await waitUntil('the page', () => readView(session), (view) => view.phase !== null);
  }

  before(async () => {
    install();
    stack = await startStack({
      binary: installed,
      serviceBinary,
      port,
      certificateFolder,
      screen: { width: 1440, height: 900 },
      accessTokenLifetimeSeconds: 3600,
      releaseFeed: join(releases, 'latest.json'),
    });
    ({ service } = stack);
  });

  after(async () => {
    await stack?.stop();
  });

  it('refuses a package that is not the signed one and leaves the program whole', async () => {
    writeFileSync(PACKAGE, Buffer.concat([release.subarray(0, 4096), Buffer.from([release[4096] ^ 0x01]), release.subarray(4097)]));
    try {
      await startApp();
      const found = await invoke('updater:check', { timeout: CHECK_TIME_LIMIT_MS });
      assert.equal(found.ok, true);
      assert.equal(found.value.version, nextVersion);
      const installing = await invoke('updater:download_and_install', { version: nextVersion });
      assert.equal(installing.ok, false);
      assert.match(installing.reason, /refused/);
    } finally {
      writeFileSync(PACKAGE, release);
    }
    assert.ok(readFileSync(installed).equals(original), 'the installed program is unchanged');
    assert.deepEqual(installationFiles(), ['quarrow']);
    assert.equal(await version(), '0.2.8');
    await stack.endApp();
  });

  it('a program ended during the download stays whole and starts again', async () => {
    await service.reset();
    await service.setFault({ path: PACKAGE_PATH, delayMs: 60_000, times: 1 });
    await startApp();
    assert.equal((await invoke('updater:check', { timeout: CHECK_TIME_LIMIT_MS })).ok, true);
    await session.execute(`window.quarrowHost.invoke('updater:download_and_install', { version: '${nextVersion}' }).catch(() => {}); return true;`);
    await waitUntil(`the service to hold ${PACKAGE_PATH}`, () => service.requests(), (log) => log.held.includes(PACKAGE_PATH));

    for (const pid of stack.appPids()) process.kill(pid, 'SIGKILL');
    await waitFor('the killed program to be gone', () => !stack.appRunning());
    await stack.session.delete().catch(() => {});
    stack.session = null;
    assert.ok(readFileSync(installed).equals(original), 'the installed program is unchanged');
    assert.deepEqual(installationFiles(), ['quarrow']);

    await startApp();
    assert.equal(await version(), '0.2.8');
    await stack.endApp();
  });

  it('installs the newer release over itself and restarts into it with the session kept', async () => {
    await service.reset();
    await startApp();
    await waitUntil('the sign-in form', () => readView(session), (view) => view.signInForm !== null);
    await signIn(session, TRADER);
    await waitFor('the dashboard', () => dashboardShown(session), { timeoutMs: 30_000 });

    assert.equal((await invoke('updater:check', { timeout: CHECK_TIME_LIMIT_MS })).value.version, nextVersion);
    assert.deepEqual(await invoke('updater:download_and_install', { version: nextVersion }), { ok: true, value: null });
    assert.ok(readFileSync(installed).equals(release), 'the installed program is the release');
    assert.deepEqual(installationFiles(), ['quarrow']);

    const [before] = stack.appPids();
    await session.execute("window.quarrowHost.invoke('process:restart'); return true;").catch(() => {});
    const restarted = await waitFor('the restarted program alone', () => {
      const pids = stack.appPids();
      return pids.length === 1 && pids[0] !== before && pids[0];
    }, { timeoutMs: 20_000 });
    await stack.session.delete().catch(() => {});
    stack.session = null;
    // The restarted program is not under the driver's control: end it and start it under control.
    process.kill(restarted, 'SIGTERM');
    await waitFor('the restarted program to end', () => !stack.appRunning());

    await startApp();
    assert.equal(await version(), nextVersion);
    await waitFor('the restored dashboard', () => dashboardShown(session), { timeoutMs: 30_000 });
    await stack.endApp();
  });
});
