// A returning trader's start: the real app (a WebDriver build for the demo service) signs in once
// through its form, which saves the session; then it is started again and again without the driver
// on a private Xvfb, as a trader opens it each morning. For each start, from the spawn: when the
// renewal of the saved session reached the service, and when the dashboard's first snapshot load
// did (the page asks for it once the session is restored and the window has grown). Median of the
// runs. Figures only; nothing here passes or fails. Run inside tests/support/with-secret-service.sh.
// Usage: node bench/returning_start.mjs <quarrow_bench_app built with QUARROW_AUTOMATION for the demo
//        service> <quarrow-demo-service> <api url> <certificate folder> [runs]

import { mkdtempSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { readView, signIn } from '../tests/fullstack/app_page.mjs';
import { TRADER } from '../tests/fullstack/demo_accounts.mjs';
import { startDemoService } from '../tests/fullstack/demo_service.mjs';
import { pathsOf, waitUntil } from '../tests/fullstack/stack.mjs';
import { processesRunning, startGroup } from '../tests/support/processes.mjs';
import { waitFor } from '../tests/support/wait.mjs';
import { startDriver } from '../tests/support/webdriver.mjs';
import { startBenchDesktop } from './bench_desktop.mjs';

const [benchApp, serviceBinary, apiUrl, certificateFolder, runsArgument = '7'] = process.argv.slice(2);
if (!certificateFolder) {
  console.error('usage: node bench/returning_start.mjs <quarrow_bench_app> <quarrow-demo-service> <api url> <certificate folder> [runs]');
  process.exit(2);
}
if (process.env.QUARROW_TEST_SECRET_SERVICE !== '1') {
  console.error('run this inside tests/support/with-secret-service.sh');
  process.exit(2);
}
const runs = Number(runsArgument);
const LAUNCHER = new URL('../tests/fullstack/app-on-test-bus.sh', import.meta.url).pathname;

/** Signs in through the form in a driven window, which saves the session, and closes the window. */
async function signInOnce(env) {
  const driver = await startDriver(env);
  const session = await driver.newSession(LAUNCHER);
  try {
    await waitFor('the sign-in form', async () => (await readView(session)).signInForm === 'login', { timeoutMs: 30_000 });
    await signIn(session, TRADER);
    await waitFor('the dashboard', async () => (await readView(session)).phase === 'ready', { timeoutMs: 30_000 });
  } finally {
    await session.delete();
  }
  await waitFor('the signed-in app to end', () => processesRunning(env.QUARROW_FULLSTACK_APP).length === 0);
}

/** Starts the app with the saved session once: `{ refreshMs, snapshotMs }` from the spawn. */
async function timeOneStart(service, env) {
  await service.reset();
  const spawnedMs = Date.now(); // the service logs wall-clock times while its clock runs
  const app = startGroup('sh', [LAUNCHER], { env });
  try {
    const log = await waitUntil('the dashboard to load the snapshot', () => service.requests(),
      (logged) => pathsOf(logged, '/v1/trading/snapshot').some((load) => load.status === 200), { timeoutMs: 30_000 });
    const [refresh] = pathsOf(log, '/v1/auth/refresh');
    const [snapshot] = pathsOf(log, '/v1/trading/snapshot');
    if (refresh?.status !== 200) throw new Error(`the saved session was not renewed: ${JSON.stringify(log.requests)}`);
    return { refreshMs: refresh.receivedMs - spawnedMs, snapshotMs: snapshot.receivedMs - spawnedMs };
  } finally {
    // The renewal's token is stored before the page asks for the snapshot: ending now loses nothing.
    await app.stop();
  }
}

const api = new URL(apiUrl);
const service = await startDemoService(serviceBinary, { port: Number(api.port), certificateFolder, accessTokenLifetimeSeconds: 3600 });
const samples = [];
try {
  const desktop = await startBenchDesktop({ withBus: false });
  const homes = mkdtempSync(join(tmpdir(), 'quarrow-bench-homes-'));
  try {
    const env = {
      ...desktop.env,
      XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR,
      QUARROW_FULLSTACK_APP: realpathSync(benchApp),
      QUARROW_FULLSTACK_BUS: process.env.DBUS_SESSION_BUS_ADDRESS,
      QUARROW_FULLSTACK_HOMES: homes,
    };
    await signInOnce(env);
    for (let run = 0; run < runs; run += 1) samples.push(await timeOneStart(service, env));
  } finally {
    // Ends everything started here, the service with it.
    await desktop.stop();
    rmSync(homes, { recursive: true, force: true });
  }
} finally {
  await service.stop();
}

const summary = (read) => {
  const sorted = samples.map(read).sort((a, b) => a - b);
  return `${sorted[Math.floor(sorted.length / 2)]} ms (${sorted[0]}-${sorted.at(-1)} ms)`;
};
console.log(`${runs} starts with a saved session, from the spawn, medians (min-max):`);
console.log(`  the session's renewal reaches the service  ${summary((s) => s.refreshMs)}`);
console.log(`  the dashboard's first snapshot load        ${summary((s) => s.snapshotMs)}   (no goal)`);
