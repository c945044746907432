// The real app signed in on the dashboard, as the benchmarks that watch it run: a WebDriver build on a
// private Xvfb, signed in to the demo service through its form as a trader, at full size, on the bots
// screen with the chart drawn and the signal alerts of every bot switched on (stored before the
// sign-in, as a choice made earlier on the device). Run inside tests/support/with-secret-service.sh:
// signing in saves the session. `openRestoredDashboard` then starts the app again without the driver,
// as a trader's next start: the saved session and the alerts choice bring back the same dashboard.
// Both take `{ appEnv, alerts }`: variables added to the app's environment (a drawing setting from
// render_settings.mjs) and whether the alerts are switched on (default true).

import { mkdtempSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { dashboardShown, readDashboard, readView, signIn } from '../../tests/fullstack/app_page.mjs';
import { processesRunning, startGroup } from '../../tests/support/processes.mjs';
import { waitFor } from '../../tests/support/wait.mjs';
import { startDriver } from '../../tests/support/webdriver.mjs';
import { windowGeometry } from '../../tests/support/x11.mjs';
import { SCREEN, startBenchDesktop } from '../bench_desktop.mjs';
import { TRADER } from '../../tests/fullstack/demo_accounts.mjs';

// Seeded by the demo service (demo/src/bot_fleet.cpp).
export const DEMO_BOTS = ['v2', 'mean-revert', 'trend-rider', 'gap-fade'];
const LAUNCHER = new URL('../../tests/fullstack/app-on-test-bus.sh', import.meta.url).pathname;

/**
 * Starts `benchApp` and signs in: `{ session, pid (the host's), chartShown, stop() }`. `stop` closes
 * the app and ends everything started here.
 */
export function openSignedInDashboard(benchApp, { appEnv = {}, alerts = true } = {}) {
  return onFreshDesktop((desktop, homes, stop) =>
    signInDriven(desktop, { ...appEnvironment(desktop, benchApp, homes), ...appEnv }, alerts, stop));
}

/**
 * Signs in as `openSignedInDashboard` does, closes the app and starts it again without the driver in
 * the same home: `{ pid (the host's), stop() }`, once the window fills the screen.
 */
export function openRestoredDashboard(benchApp, { appEnv = {}, alerts = true } = {}) {
  return onFreshDesktop(async (desktop, homes, stop) => {
    const env = { ...appEnvironment(desktop, benchApp, homes), ...appEnv, QUARROW_FULLSTACK_KEEP_HOME: '1' };
    const driven = await signInDriven(desktop, env, alerts, stop);
    await driven.session.delete();
    await waitFor('the signed-in app to end', () => processesRunning(env.QUARROW_FULLSTACK_APP).length === 0);
    startGroup('sh', [LAUNCHER], { env });
    const pid = await waitFor('the app to start again', () => processesRunning(env.QUARROW_FULLSTACK_APP)[0]);
    await waitFor('the restored dashboard to fill the screen', () => fillsTheScreen(desktop), { timeoutMs: 30_000 });
    return { pid, stop };
  });
}

/**
 * `open(desktop, homes, stop)` on a fresh bench desktop with a folder for the app's homes; `stop`
 * ends both, and is called here if `open` fails.
 */
async function onFreshDesktop(open) {
  const desktop = await startBenchDesktop({ withBus: false });
  const homes = mkdtempSync(join(tmpdir(), 'quarrow-bench-homes-'));
  const stop = async () => {
    await desktop.stop();
    rmSync(homes, { recursive: true, force: true });
  };
  try {
    return await open(desktop, homes, stop);
  } catch (error) {
    await stop();
    throw error;
  }
}

async function fillsTheScreen(desktop) {
  const geometry = await windowGeometry(desktop.display, 'Quarrow');
  return JSON.stringify(geometry) === JSON.stringify({ x: 0, y: 0, ...SCREEN, viewable: true });
}

function appEnvironment(desktop, benchApp, homes) {
  return {
    ...desktop.env,
    XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR,
    QUARROW_FULLSTACK_APP: realpathSync(benchApp),
    QUARROW_FULLSTACK_BUS: process.env.DBUS_SESSION_BUS_ADDRESS,
    QUARROW_FULLSTACK_HOMES: homes,
  };
}

async function signInDriven(desktop, env, alerts, stop) {
  const appExecutable = env.QUARROW_FULLSTACK_APP;
  const driver = await startDriver(env);
  const session = await driver.newSession(LAUNCHER);
  const pid = await waitFor('the app to start', () => processesRunning(appExecutable)[0]);
  await waitFor('the sign-in form', async () => (await readView(session)).signInForm === 'login', { timeoutMs: 30_000 });
  if (alerts) await session.execute('localStorage.setItem("quarrow-signals-enabled-bots", JSON.stringify(arguments[0]));', [DEMO_BOTS]);
  await signIn(session, TRADER);
  await waitFor('the dashboard', async () => (await readView(session)).phase === 'ready', { timeoutMs: 30_000 });
  await waitFor('the window to fill the screen', () => fillsTheScreen(desktop));
  // The workspace at the end of its entrance, with the chart's bars loaded.
  const chartShown = await waitFor('the chart', async () =>
    (await dashboardShown(session)) && /^[1-9]/.test((await readDashboard(session)).bars ?? ''), { timeoutMs: 60_000 }).catch(() => false);
  return {
    session,
    pid,
    chartShown,
    async stop() {
      await session.delete().catch(() => {});
      await stop();
    },
  };
}
