// Closing the window while work is in flight, with the built app in a real window under Xvfb
// against the demo service: the process ends within a bound and cleanly (exit status 0, which a
// sanitizer's report would change), and a token rotated meanwhile is still stored.
// Usage: node shutdown.test.mjs <quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder>

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { waitFor } from '../support/wait.mjs';
import { dashboardShown, readView, signIn } from './app_page.mjs';
import { pathsOf, stackArguments, startStack, waitUntil } from './stack.mjs';
import { TRADER } from './demo_accounts.mjs';

const { binary, serviceBinary, port, certificateFolder } = stackArguments(process.argv.slice(2), 'shutdown.test.mjs');

// The host's grace for commands still running when the window closes is 3 s, and a refresh in
// flight is waited for; a clean exit comes well within this bound, and a stalled call would hold
// it for the whole delay below.
const EXIT_BOUND_MS = 10_000;
const STALL_MS = 60_000;

describe('closing the window with work in flight', { timeout: 300_000 }, () => {
  let stack;
  let service;
  let session = null;

  async function startApp() {
    session = await stack.startApp();
  }

  async function endApp() {
    session = null;
    await stack.endApp();
  }

  const waitForDashboard = () => waitFor('the dashboard', () => dashboardShown(session), { timeoutMs: 60_000 });

  before(async () => {
    stack = await startStack({ binary, serviceBinary, port, certificateFolder, screen: { width: 1440, height: 900 }, accessTokenLifetimeSeconds: 60 });
    ({ service } = stack);
  });

  after(async () => {
    await stack?.stop();
  });

  /**
   * Closes the window from the page and returns the app's exit status once it has exited; with
   * `releaseAfterMs`, the requests the service holds go on that long after the close.
   */
  async function closeWindowAndWaitForExit({ releaseAfterMs } = {}) {
    const ending = session;
    session = null;
    try {
      // The window may go before the driver hears back from the script, which it may do only once
      // the app has ended.
      const closing = ending.execute("window.quarrowHost.invoke('window:close'); return true;").catch(() => {});
      if (releaseAfterMs !== undefined) {
        await new Promise((resolve) => setTimeout(resolve, releaseAfterMs));
        await service.release();
      }
      await closing;
      const status = await waitFor('the app to exit after its window closed', () =>
        existsSync(exitStatusFile()) && readFileSync(exitStatusFile(), 'utf8').trim(), { timeoutMs: EXIT_BOUND_MS });
      await waitFor('the app process to be gone', () => !stack.appRunning());
      return status;
    } finally {
      await ending.delete().catch(() => {});
    }
  }
  const exitStatusFile = () => stack.exitStatusFile;
  const waitForHeld = (path) =>
    waitUntil(`the service to hold ${path}`, () => service.requests(), (log) => log.held.includes(path));

  it('closing the window while a command hangs on a stalled server ends the app at once and cleanly', async () => {
    await service.reset();
    await startApp();
    await waitUntil('the sign-in form', () => readView(session), (view) => view.signInForm !== null);
    await signIn(session, TRADER);
    await waitForDashboard();
    await service.setFault({ path: '/v1/trading/snapshot', delayMs: STALL_MS, times: 1 });
    rmSync(exitStatusFile(), { force: true });
    await session.execute("window.quarrowHost.invoke('get_trading_snapshot').catch(() => {}); return true;");
    await waitForHeld('/v1/trading/snapshot');

    assert.equal(await closeWindowAndWaitForExit(), '0');
    assert.deepEqual((await service.requests()).held, ['/v1/trading/snapshot'], 'the stalled call was still open');
  });

  // Within the grace for running commands, and beyond it: the process waits for the refresh either way.
  // The service holds the start's refresh until the test lets it go, that long after the close.
  for (const delayMs of [1500, 4500]) {
    it(`closing the window while a refresh answered ${delayMs} ms later rotates the token still stores the new token`, async () => {
      await service.reset();
      await service.setFault({ path: '/v1/auth/refresh', delayMs: STALL_MS, times: 1 });
      rmSync(exitStatusFile(), { force: true });
      await startApp();
      await waitForHeld('/v1/auth/refresh');

      assert.equal(await closeWindowAndWaitForExit({ releaseAfterMs: delayMs }), '0');
      const log = await service.requests();
      assert.deepEqual(pathsOf(log, '/v1/auth/refresh').map((request) => request.status), [200]);
      assert.equal(log.refreshRotations, 1);

      // Had the rotated token been lost, the old one would now be refused as reused and the card shown.
      await service.reset();
      await startApp();
      await waitForDashboard();
      assert.deepEqual(pathsOf(await service.requests(), '/v1/auth/refresh').map((request) => request.status), [200]);
      await endApp();
    });
  }
});
