// The soak's signed-in dashboard (bench/dashboard/signed_in_dashboard.mjs) with the page's inspector
// open instead of WebDriver: WebKitGTK serves one remote inspector per program, and an inspector on
// HTTP (WEBKIT_INSPECTOR_HTTP_SERVER) leaves none for WebKitWebDriver. So the app is started here
// directly, and the inspector signs in: it fills the form as typing does and submits it. Run inside
// tests/support/with-secret-service.sh: signing in saves the session.

import { mkdtempSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { TRADER } from '../../tests/fullstack/demo_accounts.mjs';
import { processesRunning, startGroup } from '../../tests/support/processes.mjs';
import { waitFor } from '../../tests/support/wait.mjs';
import { startBenchDesktop } from '../bench_desktop.mjs';
import { connectInspector, evaluate, inspectorEnv } from '../web_inspector.mjs';
import { DEMO_BOTS } from './signed_in_dashboard.mjs';

// Sets a field the way typing does, so that the form's state sees it.
const FILL_AND_SUBMIT = (email, password) => `(() => {
  const form = document.querySelector('form.login-form');
  if (!form) return false;
  const [emailField, passwordField] = form.querySelectorAll('input.login-form__input');
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  for (const [field, value] of [[emailField, ${JSON.stringify(email)}], [passwordField, ${JSON.stringify(password)}]]) {
    setValue.call(field, value);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }
  form.requestSubmit();
  return true;
})()`;

/**
 * Starts `benchApp` with its inspector on `port` and signs in as the trader with signal alerts on
 * for every bot: `{ inspector, pid (the host's), chartShown, stop() }`.
 */
export async function openInspectedDashboard(benchApp, port) {
  const desktop = await startBenchDesktop({ withBus: false });
  const home = mkdtempSync(join(tmpdir(), 'quarrow-bench-app-home-'));
  let inspector = null;
  const stop = async () => {
    inspector?.close();
    await desktop.stop();
    rmSync(home, { recursive: true, force: true });
  };
  try {
    const executable = realpathSync(benchApp);
    startGroup(executable, [], {
      env: {
        ...desktop.env,
        ...inspectorEnv(port),
        HOME: home,
        XDG_CONFIG_HOME: join(home, 'config'),
        XDG_DATA_HOME: join(home, 'data'),
        XDG_CACHE_HOME: join(home, 'cache'),
        XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR,
        DBUS_SESSION_BUS_ADDRESS: process.env.DBUS_SESSION_BUS_ADDRESS,
      },
    });
    const pid = await waitFor('the app to start', () => processesRunning(executable)[0]);
    inspector = await connectInspector(port);
    await waitFor('the sign-in form', () => evaluate(inspector, "document.querySelector('form.login-form') !== null"), { timeoutMs: 30_000 });
    await evaluate(inspector, `localStorage.setItem('quarrow-signals-enabled-bots', ${JSON.stringify(JSON.stringify(DEMO_BOTS))})`);
    await evaluate(inspector, FILL_AND_SUBMIT(TRADER.email, TRADER.password));
    // The bots screen with the chart's canvas and its bars loaded.
    const chartShown = await waitFor('the chart', () => evaluate(inspector,
      "document.querySelector('.bot-workspace .chart-canvas canvas') !== null"), { timeoutMs: 60_000 }).catch(() => false);
    return { inspector, pid, chartShown, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
