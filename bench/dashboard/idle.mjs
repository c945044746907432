// Idle cost of the dashboard in the real app: a WebDriver build signed in to the demo service (in
// its form) at full size on a private Xvfb, on the bots screen with the chart drawn and the signal
// alerts of every bot switched on, then left alone. The CPU time of the app's process tree (the
// host, WebKitWebProcess, WebKitNetworkProcess) over 60 s, as a share of one core, twice: with the
// service's time held still, so that the polls (signals every 3 s, snapshot and chart every 30 s)
// keep running and answer nothing new (from after the page's first reloads), and with the demo's
// market moving and its live bots issuing a signal every 9 to 17 s, each shown as a notice.
// Figures only; nothing here passes or fails.
// Run inside tests/support/with-secret-service.sh: signing in saves the session.
// Usage: node bench/dashboard/idle.mjs <quarrow_bench_app built with QUARROW_AUTOMATION for the demo
//        service> <quarrow-demo-service> <api url> <certificate folder> [seconds]

import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { readDashboard } from '../../tests/fullstack/app_page.mjs';
import { startDemoService } from '../../tests/fullstack/demo_service.mjs';
import { pathsOf } from '../../tests/fullstack/stack.mjs';
import { processTree } from '../process_memory.mjs';
import { waitFor } from '../../tests/support/wait.mjs';
import { openSignedInDashboard } from './signed_in_dashboard.mjs';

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
const CLOCK_TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const SETTLE_MS = 10_000;
// A signal notice leaves by itself after 9 s; the still window starts once the last one has gone.
const NOTICE_LIFETIME_MS = 12_000;
const RELOAD_SETTLE_MS = 8_000;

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

/** CPU over `seconds` of the app left alone, with what the service saw meanwhile. */
async function sample(app, service) {
  await service.reset();
  const before = cpuTicks(app.pid);
  const started = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const after = cpuTicks(app.pid);
  const elapsedSeconds = Number(process.hrtime.bigint() - started) / 1e9;
  const log = await service.requests();
  const notices = (await readDashboard(app.session)).notices.length;
  return { share: coreShare(before, after, elapsedSeconds), elapsedSeconds, log, notices };
}

/**
 * Two windows: the service's time held still, so that every poll answers what the page holds
 * (nothing changes: the goal's case), then running, with the demo's market moving and its bots
 * signalling every 9 to 17 s (each a notice and a tone).
 */
async function measure(service) {
  const app = await openSignedInDashboard(benchApp);
  try {
    await sleep(SETTLE_MS);
    await service.pauseClock(true);
    await service.reset();
    const pausedAt = Date.now();
    // The page's first reloads after sign-in cost a burst of work once (compiling the reload's code,
    // the first full collection); the still window starts after them.
    await waitFor('the first snapshot and chart reloads', async () => {
      const log = await service.requests();
      return pathsOf(log, '/v1/trading/snapshot').length > 0 && log.requests.some((entry) => entry.path.endsWith('/candles'));
    }, { timeoutMs: 60_000, intervalMs: 500 });
    await sleep(Math.max(RELOAD_SETTLE_MS, pausedAt + NOTICE_LIFETIME_MS - Date.now()));
    const still = await sample(app, service);
    await service.pauseClock(false);
    await sleep(SETTLE_MS);
    const moving = await sample(app, service);
    return { still, moving, chartShown: app.chartShown };
  } finally {
    await app.stop();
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

const percent = (value) => `${value.toFixed(2)} %`;
function report(label, { share, elapsedSeconds, log, notices }, goal) {
  const count = (path) => pathsOf(log, path).length;
  const charts = log.requests.filter((entry) => entry.path.endsWith('/candles')).length;
  console.log(`  ${label.padEnd(50)} ${percent(share.total).padEnd(10)} over ${elapsedSeconds.toFixed(0)} s   ${goal}`);
  console.log(`    by process: ${share.byName.map(([name, value]) => `${percent(value)} ${name}`).join(' + ')}`);
  console.log(`    meanwhile: ${count('/v1/trading/signals')} signal polls, ${count('/v1/trading/snapshot')} snapshot loads, ${charts} chart loads;` +
    ` ${notices} signal notices on screen at the end`);
}
report('CPU of one core, left alone, nothing changing', result.still, `goal <= ${GOAL_PERCENT} %`);
report('  the same with the market moving and signals', result.moving, '(no goal: every change animates)');
if (!result.chartShown) console.log('    (the bots screen did not show its chart: the figure is of a dashboard without one)');
