// The self-update end to end: the built app, run from a copy as a user's installation would be,
// against the demo service that publishes a newer signed build (make-next-release.sh).
// Usage: node update.test.mjs <quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder> <releases folder> <next version> <updater secret key>

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from '../support/wait.mjs';
import { clickOn, dashboardShown, pressButton, readUpdateBlock, readView, saveSettledScreenshot, signIn } from './app_page.mjs';
import { pathsOf, stackArguments, startStack, waitUntil } from './stack.mjs';
import { TRADER } from './demo_accounts.mjs';

const { binary, serviceBinary, port, certificateFolder, screenshotFolder } = stackArguments(process.argv.slice(2), 'update.test.mjs');
const [releases, nextVersion, updaterKey] = process.argv.slice(7);
if (!updaterKey) {
  console.error('usage: node update.test.mjs <quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder> <releases folder> <next version> <updater secret key>');
  process.exit(2);
}

const PACKAGE = join(releases, `quarrow-${nextVersion}`);
const FEED = join(releases, 'latest.json');
const RELEASE_TOOL = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'tools', 'release.mjs');
const PACKAGE_PATH = `/v1/releases/quarrow-${nextVersion}`;
const CHECK_TIME_LIMIT_MS = 15_000;
const DEMO_OPEN_APP = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'demo', 'open-app.sh');

/** The built program as the only file of a fresh installation folder. */
function installBuiltProgram(folder) {
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  copyFileSync(binary, join(folder, 'quarrow'));
}

/** The stack with the service publishing the next release, for the program `installed`. */
function startUpdateStack(installed, appEnvironment = {}) {
  return startStack({
    binary: installed,
    serviceBinary,
    port,
    certificateFolder,
    screen: { width: 1440, height: 900 },
    accessTokenLifetimeSeconds: 3600,
    releaseFeed: FEED,
    appEnvironment,
  });
}

/**
 * Waits until the program `before` has restarted into another process, the only one left, and
 * drops the driver's session of the old one (the new one is not under its control); its pid.
 */
async function followRestart(stack, before) {
  const restarted = await waitFor('the restarted program alone', () => {
    const pids = stack.appPids();
    return pids.length === 1 && pids[0] !== before && pids[0];
  }, { timeoutMs: 60_000 });
  await stack.session.delete().catch(() => {});
  stack.session = null;
  return restarted;
}

/** Waits until the service has seen `refreshes` successful refreshes, the last followed by a snapshot load. */
function waitForRestoredSession(service, refreshes) {
  return waitUntil('the restarted program to restore the session', () => service.requests(), (log) => {
    const refreshed = pathsOf(log, '/v1/auth/refresh').filter((request) => request.status === 200);
    return refreshed.length === refreshes &&
      pathsOf(log, '/v1/trading/snapshot').some((request) => request.sequence > refreshed[refreshes - 1].sequence);
  }, { timeoutMs: 30_000 });
}

describe('updating itself from the signed feed', { timeout: 600_000 }, () => {
  const installation = join(screenshotFolder, '..', 'installation');
  const installed = join(installation, 'quarrow');
  const original = readFileSync(binary);
  const release = readFileSync(PACKAGE);
  let stack;
  let service;
  let session = null;



  const installationFiles = () => readdirSync(installation);
  const invoke = async (operation, args) => session.invoke(operation, args);
  const version = async () => (await invoke('app:version')).value;

  async function startApp() {
    session = await stack.startApp();
    await waitUntil('the page', () => readView(session), (view) => view.phase !== null);
  }

  before(async () => {
    installBuiltProgram(installation);
    stack = await startUpdateStack(installed);
    ({ service } = stack);
  });

  after(async () => {
    await stack?.stop();
  });

  /** Signs in when the start shows the sign-in form, then opens the settings view at its update block. */
  async function openSettings() {
    const view = await waitUntil('the sign-in form or the dashboard', () => readView(session), (shown) => shown.signInForm !== null || shown.phase === 'ready', { timeoutMs: 30_000 });
    if (view.signInForm !== null) await signIn(session, TRADER);
    await waitFor('the dashboard', () => dashboardShown(session), { timeoutMs: 30_000 });
    await pressButton(session, 'Settings');
    return waitUntil('the newer release offered', () => readUpdateBlock(session), (block) => block?.message === `Version ${nextVersion} is available`, { timeoutMs: 30_000 });
  }

  it('refuses a package that is not the signed one, says so, and leaves the program whole', async () => {
    writeFileSync(PACKAGE, Buffer.concat([release.subarray(0, 4096), Buffer.from([release[4096] ^ 0x01]), release.subarray(4097)]));
    try {
      await startApp();
      assert.equal((await openSettings()).version, 'v0.2.8');
      await pressButton(session, 'Update');
      await waitUntil('the failure', () => readUpdateBlock(session), (block) => block.message === 'The update could not be installed', { timeoutMs: 30_000 });
      await saveSettledScreenshot(session, join(screenshotFolder, 'update-refused.png'));
    } finally {
      writeFileSync(PACKAGE, release);
    }
    assert.ok(readFileSync(installed).equals(original), 'the installed program is unchanged');
    assert.deepEqual(installationFiles(), ['quarrow']);
    await stack.endApp();
  });

  it('refuses a genuinely signed package that does not start as Quarrow, and leaves the program whole', async () => {
    // Another program of this machine, signed as the next release: the demo service.
    const unstartable = join(releases, 'quarrow-unstartable');
    const feed = readFileSync(FEED);
    copyFileSync(serviceBinary, unstartable);
    const signedFeed = execFileSync(process.execPath, [RELEASE_TOOL, 'sign', updaterKey, unstartable, nextVersion, `https://127.0.0.1:${port}/v1/releases/quarrow-unstartable`]);
    writeFileSync(FEED, signedFeed);
    try {
      await service.reset();
      await startApp();
      await openSettings();
      await pressButton(session, 'Update');
      await waitUntil('the failure', () => readUpdateBlock(session), (block) => block.message === 'The update could not be installed', { timeoutMs: 60_000 });
    } finally {
      writeFileSync(FEED, feed);
      rmSync(unstartable, { force: true });
      rmSync(`${unstartable}.minisig`, { force: true });
    }
    const log = await service.requests();
    assert.ok(pathsOf(log, '/v1/releases/quarrow-unstartable').some((request) => request.status === 200), 'the package was fetched');
    assert.ok(readFileSync(installed).equals(original), 'the installed program is unchanged');
    assert.deepEqual(installationFiles(), ['quarrow']);
    assert.equal(await version(), '0.2.8');
    await stack.endApp();
  });

  it('a program ended during the download stays whole and starts again', async () => {
    await service.reset();
    await startApp();
    await openSettings();
    await service.setFault({ path: PACKAGE_PATH, delayMs: 60_000, times: 1 });
    await pressButton(session, 'Update');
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

  it('switching automatic updates on installs the newer release with its progress shown and restarts into it', async () => {
    await service.reset();
    await startApp();
    await openSettings();
    // A slow download, so that the bar is seen between its ends.
    await service.setFault({ path: PACKAGE_PATH, paceMs: 250, times: 1 });
    const [before] = stack.appPids();
    await clickOn(session, 'button[role=switch][aria-label="Automatically install updates when Quarrow opens"]', 'auto-update switch');

    // Read until the page goes with the program it belongs to.
    const seen = [];
    for (;;) {
      const block = await readUpdateBlock(session).catch(() => undefined);
      if (block === undefined) break;
      if (block !== null) seen.push(block);
    }
    const progress = seen.map((block) => block.progress).filter((value) => value !== null);
    assert.ok(progress.some((value) => value > 0 && value < 100), `progress seen: ${JSON.stringify(progress)}`);
    assert.deepEqual(progress, [...progress].sort((a, b) => a - b), 'the bar only grows');
    assert.ok(seen.some((block) => block.message === `Downloading Quarrow ${nextVersion}`));
    assert.ok(readFileSync(installed).equals(release), 'the installed program is the release');
    assert.deepEqual(installationFiles(), ['quarrow']);

    const restarted = await followRestart(stack, before);
    // The restarted program restores the session (a second refresh since this test's start) and
    // then loads the dashboard; by then the rotated token is stored.
    await waitForRestoredSession(service, 2);
    // It is not under the driver's control: end it and start it under control.
    process.kill(restarted, 'SIGTERM');
    await waitFor('the restarted program to end', () => !stack.appRunning());

    await startApp();
    assert.equal(await version(), nextVersion);
    await waitFor('the restored dashboard', () => dashboardShown(session), { timeoutMs: 30_000 });
    await pressButton(session, 'Settings');
    const current = await waitUntil('the settings of the new version', () => readUpdateBlock(session), (block) => block?.version === `v${nextVersion}`);
    assert.equal(current.message, `Version ${nextVersion} is up to date`);
    await saveSettledScreenshot(session, join(screenshotFolder, 'update-done.png'));
    await stack.endApp();
  });
});

describe('the demo\'s update round trip', { timeout: 300_000 }, () => {
  const installation = join(screenshotFolder, '..', 'demo-installation');
  const installed = join(installation, 'quarrow');
  let stack;
  let service;
  let session = null;

  before(async () => {
    installBuiltProgram(installation);
    stack = await startUpdateStack(installed, { QUARROW_FULLSTACK_OPEN_AS_DEMO: DEMO_OPEN_APP });
    ({ service } = stack);
  });

  after(async () => {
    await stack?.stop();
  });

  it('the restarted version finds the demo\'s keyring and service, restores the session, and the demo ends with its last window', async () => {
    session = await stack.startApp();
    await waitUntil('the sign-in form', () => readView(session), (view) => view.signInForm !== null, { timeoutMs: 30_000 });
    await signIn(session, TRADER);
    await waitFor('the dashboard', () => dashboardShown(session), { timeoutMs: 30_000 });
    await pressButton(session, 'Settings');
    await waitUntil('the newer release offered', () => readUpdateBlock(session), (block) => block?.message === `Version ${nextVersion} is available`, { timeoutMs: 30_000 });
    const [before] = stack.appPids();
    await service.reset();
    await pressButton(session, 'Update');

    const restarted = await followRestart(stack, before);
    // Signed in through the demo's own keyring, which outlived the program that stored the token.
    await waitForRestoredSession(service, 1);
    assert.ok(!existsSync(stack.exitStatusFile), 'the demo still runs while the restarted program does');

    process.kill(restarted, 'SIGTERM');
    await waitFor('the demo to end with its last window', () => existsSync(stack.exitStatusFile), { timeoutMs: 15_000 });
  });
});
