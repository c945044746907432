// The real app signed in on the dashboard, as the benchmarks that watch it run: a WebDriver build on a
// private Xvfb, signed in to the demo service through its form as a trader, at full size, on the bots
// screen with the chart drawn and the signal alerts of every bot switched on (stored before the
// sign-in, as a choice made earlier on the device). Run inside tests/support/with-secret-service.sh:
// signing in saves the session.

import { mkdtempSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { dashboardShown, readDashboard, readView, signIn } from '../../tests/fullstack/app_page.mjs';
import { processesRunning } from '../../tests/support/processes.mjs';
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
export async function openSignedInDashboard(benchApp) {
  const desktop = await startBenchDesktop({ withBus: false });
  const homes = mkdtempSync(join(tmpdir(), 'quarrow-bench-homes-'));
  const stop = async () => {
    await desktop.stop();
    rmSync(homes, { recursive: true, force: true });
  };
  try {
    const appExecutable = realpathSync(benchApp);
    const driver = await startDriver({
      ...desktop.env,
      XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR,
      QUARROW_FULLSTACK_APP: appExecutable,
      QUARROW_FULLSTACK_BUS: process.env.DBUS_SESSION_BUS_ADDRESS,
      QUARROW_FULLSTACK_HOMES: homes,
    });
    const session = await driver.newSession(LAUNCHER);
    const pid = await waitFor('the app to start', () => processesRunning(appExecutable)[0]);
    await waitFor('the sign-in form', async () => (await readView(session)).signInForm === 'login', { timeoutMs: 30_000 });
    await session.execute('localStorage.setItem("quarrow-signals-enabled-bots", JSON.stringify(arguments[0]));', [DEMO_BOTS]);
    await signIn(session, TRADER);
    await waitFor('the dashboard', async () => (await readView(session)).phase === 'ready', { timeoutMs: 30_000 });
    await waitFor('the window to fill the screen', async () =>
      JSON.stringify(await windowGeometry(desktop.display, 'Quarrow')) === JSON.stringify({ x: 0, y: 0, ...SCREEN, viewable: true }));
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
  } catch (error) {
    await stop();
    throw error;
  }
}
