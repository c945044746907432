// The fault drill: the built app in a real window under Xvfb against the demo service's fault
// switches, one fault after another: the server away at start (the restore retries on its schedule
// and opens the dashboard once the server is back), failed and nonsense answers on the dashboard
// (the warning, the figures kept, the recovery), a session revoked on the server (back to the card
// with the server's text), a server slower than the host's time limits, and the page's process
// killed (the window loads the page again, still signed in; one killed again and again ends the app).
// Usage: node faults.test.mjs <quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder>

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { childProcesses } from '../support/processes.mjs';
import { waitFor } from '../support/wait.mjs';
import { windowGeometry } from '../support/x11.mjs';
import {
  dashboardShown,
  pressButton,
  readDashboard,
  readView,
  saveScreenshot,
  saveSettledScreenshot,
  signIn,
  signInFormEverShown,
  watchForSignInForm,
} from './app_page.mjs';
import { pathsOf, stackArguments, startStack, waitUntil } from './stack.mjs';
import { TRADER } from './demo_accounts.mjs';

const { binary, serviceBinary, port, certificateFolder, screenshotFolder } = stackArguments(process.argv.slice(2), 'faults.test.mjs');

const SCREEN = { width: 1440, height: 900 };
const CARD = { width: 390, height: 330 };
// The waits before restore attempts 2 to 6.
const RESTORE_RETRY_DELAYS_MS = [1000, 2000, 4000, 8000, 15_000];
// An attempt may come this much later than its delay (the host's answer, a loaded machine), never
// sooner than the service's clock can tell.
const RETRY_LATENESS_MS = 1500;
const RETRY_EARLINESS_MS = 20;
// The dashboard loads the snapshot every 30 s; a change of the service shows within one round.
const SNAPSHOT_ROUND_MS = 30_000;
// The host's whole-request time limit, and a delay and a paced body beyond it.
const REQUEST_TIME_LIMIT_MS = 20_000;
const BEYOND_TIME_LIMIT = { delayMs: REQUEST_TIME_LIMIT_MS + 5000 };
const PACED_BEYOND_TIME_LIMIT = { paceMs: Math.ceil((REQUEST_TIME_LIMIT_MS + 4000) / 16) };

const WARNING = 'Live refresh failed · retrying automatically';
const RECONNECTING = 'Server unavailable · reconnecting securely';
const REVOKED = 'Session is no longer valid, sign in again';

describe('the fault drill against the demo service', { timeout: 720_000 }, () => {
  let stack;
  let service;
  let session;

  const screenshotPath = (name) => join(screenshotFolder, `faults-${name}`);
  const view = (what, accept, timeoutMs = 15_000) => waitUntil(what, () => readView(session), accept, { timeoutMs });
  const dashboard = (what, accept, timeoutMs = 15_000) => waitUntil(what, () => readDashboard(session), accept, { timeoutMs });
  const snapshotFailure = async () => {
    const answer = await session.invoke('get_trading_snapshot');
    assert.equal(answer.ok, false, 'the snapshot should fail');
    return answer.reason;
  };
  /** What the workspace shows of the held snapshot, which a failed load must leave as it was. */
  const figures = ({ workspace, status, trades }) => ({ workspace, status, trades });

  before(async () => {
    mkdirSync(screenshotFolder, { recursive: true });
    stack = await startStack({ binary, serviceBinary, port, certificateFolder, screen: SCREEN, accessTokenLifetimeSeconds: 3600 });
    ({ service } = stack);
  });

  after(async () => {
    await stack?.stop();
  });

  it('server away at start: restores on the retry schedule, saying so, and opens the dashboard once the server is back', async () => {
    session = await stack.startApp();
    await view('the sign-in form', (shown) => shown.signInForm === 'login');
    await signIn(session, TRADER);
    await waitFor('the dashboard', () => dashboardShown(session), { timeoutMs: 30_000 });
    await stack.endApp();

    await service.reset();
    await service.setFault({ path: '*', drop: true });
    session = await stack.startApp();
    await view('the page', (shown) => shown.phase !== null);
    await watchForSignInForm(session);

    // Each attempt is a refresh the service drops; the service's log says when each arrived. The
    // first is the one the host begins as it starts, whose failure is the page's first answer.
    const attempts = RESTORE_RETRY_DELAYS_MS.length + 1;
    await view('the reconnecting text', (shown) => shown.restoring !== null && shown.restoring !== 'Restoring your session');
    assert.deepEqual(await readView(session), { phase: 'restoring', signInForm: null, formError: null, restoring: RECONNECTING, displayName: null });
    await saveScreenshot(session, screenshotPath('reconnecting.png'));
    const refreshes = await waitUntil(`${attempts} restore attempts`, async () => pathsOf(await service.requests(), '/v1/auth/refresh'),
      (logged) => logged.length >= attempts, { timeoutMs: RESTORE_RETRY_DELAYS_MS.reduce((sum, delay) => sum + delay) + 20_000 });
    assert.deepEqual(refreshes.map((request) => request.status), [0, 0, 0, 0, 0, 0]);
    refreshes.slice(1).forEach((request, index) => {
      const gap = request.receivedMs - refreshes[index].receivedMs;
      const delay = RESTORE_RETRY_DELAYS_MS[index];
      // The page's schedule starts when it asks, after the first attempt: that gap has no upper bound.
      const latest = index === 0 ? Infinity : delay + RETRY_LATENESS_MS;
      assert.ok(gap >= delay - RETRY_EARLINESS_MS && gap <= latest, `attempt ${index + 2} came ${gap} ms after the one before, not about ${delay} ms`);
    });

    // The server is back: the next attempt, 15 s on, restores with the token kept through the failures.
    await service.reset();
    await waitFor('the dashboard', () => dashboardShown(session), { timeoutMs: 15_000 + RETRY_LATENESS_MS + 20_000 });
    assert.equal(await signInFormEverShown(session), false);
    const log = await service.requests();
    assert.deepEqual(pathsOf(log, '/v1/auth/refresh').map((request) => request.status), [200]);
    assert.equal(log.refreshRotations, 1);
    assert.deepEqual(pathsOf(log, '/v1/auth/login'), []);
  });

  it('a failing and a nonsense snapshot on the dashboard: the warning, the figures kept, each failure in its sentence, then recovery', async () => {
    // The day's trade list is empty for a while after midnight in New York; the week's always has trades.
    await pressButton(session, 'Week');
    const before = figures(await dashboard('the workspace with trades', (shown) => shown.tradeRows > 0 && shown.warning === null));

    await service.setFault({ path: '/v1/trading/snapshot', status: 503 });
    const warned = await dashboard('the connection warning', (shown) => shown.warning !== null, SNAPSHOT_ROUND_MS + 15_000);
    assert.equal(warned.warning, WARNING);
    assert.deepEqual(figures(warned), before);
    assert.equal(await snapshotFailure(), 'Could not load trading data (503 Service Unavailable)');
    await service.setFault({ path: '/v1/trading/snapshot', status: 503, body: '{"error":"Maintenance until 09:30 ET"}' });
    assert.equal(await snapshotFailure(), 'Maintenance until 09:30 ET (503 Service Unavailable)');
    await saveSettledScreenshot(session, screenshotPath('dashboard-warning.png'));

    // Replaces the 503 rule, so that no load in between can succeed.
    await service.setFault({ path: '/v1/trading/snapshot', status: 200, body: '{"bots": [{"id": "v2", "name": ' });
    const loadsBefore = pathsOf(await service.requests(), '/v1/trading/snapshot').length;
    assert.equal(await snapshotFailure(), 'The trading server returned invalid data');
    // Besides that one, a load of the nonsense on the dashboard's own round.
    await waitFor('the dashboard to load the nonsense', async () =>
      pathsOf(await service.requests(), '/v1/trading/snapshot').length >= loadsBefore + 2, { timeoutMs: SNAPSHOT_ROUND_MS + 15_000 });
    const kept = await readDashboard(session);
    assert.equal(kept.warning, WARNING);
    assert.deepEqual(figures(kept), before);

    await service.reset();
    const recovered = await dashboard('the warning to go', (shown) => shown.warning === null, SNAPSHOT_ROUND_MS + 15_000);
    assert.equal(recovered.workspace, before.workspace);
    assert.ok(recovered.tradeRows > 0);
  });

  it('answers that never end: each is cut at its limit, fails in its sentence, and the host stays small', async () => {
    const residentMegabytes = () => {
      const [pid] = stack.appPids();
      const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((entry) => entry.startsWith('VmRSS:'));
      return Number(line.split(/\s+/)[1]) / 1024;
    };
    const before = residentMegabytes();
    await service.setFault({ path: '/v1/trading/snapshot', status: 500, body: '{"error":"Busy"}', endless: true });
    assert.equal(await snapshotFailure(), 'Could not load trading data (500 Internal Server Error)');
    await service.setFault({ path: '/v1/trading/snapshot', status: 200, body: '{"bots":[]}', endless: true });
    assert.equal(await snapshotFailure(), 'The trading server returned invalid data');
    await service.setFault({ path: '/v1/releases/latest.json', status: 200, body: '{"version":"9.9.9"}', endless: true });
    const check = await session.invoke('updater:check', { timeout: 15_000 });
    assert.equal(check.ok, false);
    assert.equal(check.reason, 'Could not check for updates: the feed did not arrive whole within 1048576 bytes');
    // Streamed over loopback for the requests' whole time limits, the answers would have been gigabytes.
    const grown = residentMegabytes() - before;
    assert.ok(grown < 64, `the host grew by ${grown.toFixed(1)} MB`);
    await service.reset();
    await dashboard('the workspace without a warning', (shown) => shown.warning === null && shown.tradeRows > 0, SNAPSHOT_ROUND_MS + 15_000);
  });

  it('a session revoked on the server: back to the card with the server\'s text, and nothing stored for the next start', async () => {
    assert.deepEqual(await service.revokeSessions(), { ended: 1 });
    // The next load of the dashboard is refused, and so is the refresh that follows.
    const ended = await view('the sign-in card', (shown) => shown.phase === 'login' && shown.signInForm !== null, SNAPSHOT_ROUND_MS + 15_000);
    assert.deepEqual(ended, { phase: 'login', signInForm: 'login', formError: REVOKED, restoring: null, displayName: null });
    await waitUntil('the window back at the card\'s size', () => windowGeometry(stack.xvfb.display, 'Quarrow'),
      (geometry) => geometry?.width === CARD.width && geometry?.height === CARD.height);
    await saveSettledScreenshot(session, screenshotPath('revoked.png'));
    // One refused refresh: the host deleted the token with it, so nothing asked again.
    assert.deepEqual(pathsOf(await service.requests(), '/v1/auth/refresh').map((request) => request.status), [401]);

    await service.reset();
    await stack.endApp();
    session = await stack.startApp();
    const fresh = await view('the sign-in form', (shown) => shown.signInForm !== null, 30_000);
    assert.deepEqual(fresh, { phase: 'login', signInForm: 'login', formError: null, restoring: null, displayName: null });
    assert.deepEqual(pathsOf(await service.requests(), '/v1/auth/refresh'), [], 'the refused token was deleted');
  });

  it('a server slower than the time limits: the loading card names each failure, and the dashboard opens once answers come', async () => {
    await service.setFault({ path: '/v1/trading/snapshot', ...BEYOND_TIME_LIMIT });
    await signIn(session, TRADER);
    const timedOut = await dashboard('the loading view\'s error card', (shown) => shown.loadingError !== null,
      REQUEST_TIME_LIMIT_MS + 20_000);
    assert.deepEqual(timedOut.loadingError, { title: 'Could not reach the trading server', text: 'Could not reach the Quarrow server' });
    await saveSettledScreenshot(session, screenshotPath('loading-timed-out.png'));

    // The status line comes at once, the body too slowly: the answer is incomplete.
    await service.setFault({ path: '/v1/trading/snapshot', ...PACED_BEYOND_TIME_LIMIT });
    await pressButton(session, 'Try again');
    const incomplete = await dashboard('the card to name the incomplete answer',
      (shown) => shown.loadingError?.text === 'The trading server returned invalid data', REQUEST_TIME_LIMIT_MS + 20_000);
    assert.equal(incomplete.loadingError.title, 'Could not reach the trading server');

    await service.reset();
    await pressButton(session, 'Try again');
    await waitFor('the workspace', () => dashboardShown(session), { timeoutMs: 30_000 });
    const answer = await session.invoke('get_trading_snapshot');
    assert.equal(answer.ok, true, 'the session outlived the slow answers');
    assert.deepEqual(pathsOf(await service.requests(), '/v1/auth/refresh'), []);
  });

  it('the page\'s process killed: the window loads the page again, still signed in; killed again and again, the app ends with an error', async () => {
    // The trader quits signed in and starts the app again without the driver.
    await stack.endApp();
    rmSync(stack.exitStatusFile, { force: true });
    await service.reset();
    const launcher = stack.startAppUndriven();
    const [app] = await waitUntil('the app', () => stack.appPids(), (pids) => pids.length === 1);
    const pageProcesses = () => childProcesses(app, 'WebKitWebProces');
    const snapshotLoadedSince = (sinceMs) => waitUntil('the page to load the snapshot', () => service.requests(),
      (logged) => pathsOf(logged, '/v1/trading/snapshot').some((load) => load.receivedMs > sinceMs && load.status === 200),
      { timeoutMs: 30_000 });
    // The page is up once it has loaded the snapshot; then its process is killed.
    const killThePageOnceUp = () => {
      const killed = pageProcesses();
      assert.equal(killed.length, 1, 'one page process under the app');
      const killedAtMs = Date.now();
      process.kill(killed[0], 'SIGKILL');
      return killedAtMs;
    };
    await snapshotLoadedSince(0);

    // Each new page takes the session the host holds: nobody signs in, and the only refresh is the
    // start's restore.
    await snapshotLoadedSince(await killThePageOnceUp());
    const log = await snapshotLoadedSince(await killThePageOnceUp());
    assert.deepEqual(pathsOf(log, '/v1/auth/login'), []);
    assert.deepEqual(pathsOf(log, '/v1/auth/refresh').map((request) => request.status), [200]);
    // The third end within a minute: loading the page again would only repeat it.
    await killThePageOnceUp();
    await waitFor('the app to end', () => !stack.appRunning(), { timeoutMs: 15_000 });
    assert.deepEqual(await launcher.exited, { code: 0, signal: null });
    assert.equal(readFileSync(stack.exitStatusFile, 'utf8').trim(), '101');
    assert.match(launcher.output(), /The page's process crashed again; closing the window\./);
  });
});
