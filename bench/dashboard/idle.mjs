// Idle cost of the dashboard in the real app: a WebDriver build signed in to the demo service (in
// its form) at full size on a private Xvfb, on the bots screen with the chart drawn and the signal
// alerts of every bot switched on, then left alone. The CPU time of the app's process tree (the
// host, WebKitWebProcess, WebKitNetworkProcess) over 60 s, as a share of one core. The polls keep
// running meanwhile (signals every 3 s, snapshot and chart every 30 s) and the demo's live bots
// issue a signal every 9 to 17 s, each shown as a notice. Figures only; nothing here passes or
// fails. Run inside tests/support/with-secret-service.sh: signing in saves the session.
// Usage: node bench/dashboard/idle.mjs <quarrow_bench_app built with QUARROW_AUTOMATION for the demo
//        service> <quarrow-demo-service> <api url> <certificate folder> [seconds]

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { dashboardShown, readDashboard, readView, signIn } from '../../tests/fullstack/app_page.mjs';
import { startDemoService } from '../../tests/fullstack/demo_service.mjs';
import { pathsOf } from '../../tests/fullstack/stack.mjs';
import { processesRunning } from '../../tests/support/processes.mjs';
import { waitFor } from '../../tests/support/wait.mjs';
import { startDriver } from '../../tests/support/webdriver.mjs';
import { windowGeometry } from '../../tests/support/x11.mjs';
import { SCREEN, startBenchDesktop } from '../bench_desktop.mjs';
import { processTree } from '../process_memory.mjs';

const [benchApp, serviceBinary, apiUrl, certificateFolder, secondsArgument = '60'] = process.argv.slice(2);
if (!certificateFolder) {
  console.error('usage: node bench/dashboard/idle.mjs <quarrow_bench_app> <quarrow-demo-service> <api url> <certificate folder> [seconds]');
  process.exit(2);
}
if (process.env.QUARROW_TEST_SECRET_SERVICE !== '1') {
  console.error('run this inside tests/support/with-secret-service.sh');
  process.exit(2);
}
const seconds = Number(secondsArgument);
const GOAL_PERCENT = 1;
// Seeded by the demo service (demo/src/demo_accounts.cpp, demo/src/bot_fleet.cpp).
const TRADER = { email: 'trader@demo.quarrow.test', password: 'demo-trader-password' };
const DEMO_BOTS = ['v2', 'mean-revert', 'trend-rider', 'gap-fade'];
const LAUNCHER = new URL('../../tests/fullstack/app-on-test-bus.sh', import.meta.url).pathname;
const CLOCK_TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const SETTLE_MS = 10_000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** CPU time (user and system, in clock ticks) of each process of the tree under `root`, by pid. */
function cpuTicks(root) {
  const ticks = new Map();
  for (const pid of processTree(root)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' '); // from field 3, the state
      const name = basename(readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0]);
      ticks.set(pid, { name: pid === root ? 'host' : name, ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // the process ended while being read
    }
  }
  return ticks;
}

/** Percent of one core per process name between two readings; a process new in `after` counts from 0. */
function coreShare(before, after, elapsedSeconds) {
  const byName = new Map();
  for (const [pid, { name, ticks }] of after) {
    const used = ticks - (before.get(pid)?.ticks ?? 0);
    byName.set(name, (byName.get(name) ?? 0) + used);
  }
  const percent = (ticks) => (100 * ticks) / CLOCK_TICKS_PER_SECOND / elapsedSeconds;
  const total = [...byName.values()].reduce((sum, ticks) => sum + ticks, 0);
  return { total: percent(total), byName: [...byName].map(([name, ticks]) => [name, percent(ticks)]) };
}

async function measure(service) {
  const desktop = await startBenchDesktop({ withBus: false });
  const homes = mkdtempSync(join(tmpdir(), 'quarrow-bench-homes-'));
  const appExecutable = realpathSync(benchApp);
  const appPid = () => processesRunning(appExecutable)[0];
  try {
    const driver = await startDriver({
      ...desktop.env,
      XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR,
      QUARROW_FULLSTACK_APP: appExecutable,
      QUARROW_FULLSTACK_BUS: process.env.DBUS_SESSION_BUS_ADDRESS,
      QUARROW_FULLSTACK_HOMES: homes,
    });
    const session = await driver.newSession(LAUNCHER);
    const pid = await waitFor('the app to start', appPid);
    await waitFor('the sign-in form', async () => (await readView(session)).signInForm === 'login', { timeoutMs: 30_000 });
    // Read by the dashboard when it opens, as a choice made earlier on this device.
    await session.execute('localStorage.setItem("quarrow-signals-enabled-bots", JSON.stringify(arguments[0]));', [DEMO_BOTS]);
    await signIn(session, TRADER);
    await waitFor('the dashboard', async () => (await readView(session)).phase === 'ready', { timeoutMs: 30_000 });
    await waitFor('the window to fill the screen', async () =>
      JSON.stringify(await windowGeometry(desktop.display, 'Quarrow')) === JSON.stringify({ x: 0, y: 0, ...SCREEN, viewable: true }));
    // The workspace at the end of its entrance, with the chart's bars loaded.
    const chartShown = await waitFor('the chart', async () =>
      (await dashboardShown(session)) && /^[1-9]/.test((await readDashboard(session)).bars ?? ''), { timeoutMs: 60_000 }).catch(() => false);
    await sleep(SETTLE_MS);

    await service.reset();
    const before = cpuTicks(pid);
    const started = process.hrtime.bigint();
    await sleep(seconds * 1000);
    const after = cpuTicks(pid);
    const elapsedSeconds = Number(process.hrtime.bigint() - started) / 1e9;
    const log = await service.requests();
    const notices = (await readDashboard(session)).notices.length;
    await session.delete();
    return { share: coreShare(before, after, elapsedSeconds), elapsedSeconds, log, chartShown, notices };
  } finally {
    await desktop.stop();
    rmSync(homes, { recursive: true, force: true });
  }
}

const api = new URL(apiUrl);
const service = await startDemoService(serviceBinary, { port: Number(api.port), certificateFolder, accessTokenLifetimeSeconds: 3600 });
let result;
try {
  result = await measure(service);
} finally {
  await service.stop();
}

const { share, elapsedSeconds, log, chartShown, notices } = result;
const count = (path) => pathsOf(log, path).length;
const charts = log.requests.filter((entry) => entry.path.endsWith('/candles')).length;
const percent = (value) => `${value.toFixed(2)} %`;
console.log(`  ${'CPU of one core, signed in and left alone'.padEnd(50)} ${percent(share.total).padEnd(10)} over ${elapsedSeconds.toFixed(0)} s   goal <= ${GOAL_PERCENT} %`);
console.log(`    by process: ${share.byName.map(([name, value]) => `${percent(value)} ${name}`).join(' + ')}`);
console.log(`    meanwhile: ${count('/v1/trading/signals')} signal polls, ${count('/v1/trading/snapshot')} snapshot loads, ${charts} chart loads;` +
  ` ${notices} signal notices on screen at the end`);
if (!chartShown) console.log('    (the bots screen did not show its chart: the figure is of a dashboard without one)');
