// Soak: the real app signed in on the dashboard against the demo service for a long time, as a trader
// leaves it open all day: signal alerts on for every bot (polls every 3 s, the demo's live bots issue
// a signal every 9 to 17 s, so notices come and go with their tones), the snapshot and the chart
// reloaded every 30 s, the access token renewed every 5 minutes. Every minute it prints the memory
// of the app's process tree (the host, WebKitWebProcess, WebKitNetworkProcess), its open file
// descriptors and its threads; at the end, the growth per hour after a warm-up and the highest
// reading above the warm-up's last, beside the goals. With --restored the app is signed in through
// the driver once and then started again without it, as a trader's next start (the driver's
// automation session then plays no part; the notices on screen are not read). To tell where growth
// comes from: --drawing <setting> (a name from render_settings.mjs) and --no-alerts (no notices).
// Figures only; nothing here passes or fails. Run inside tests/support/with-secret-service.sh.
// Usage: node bench/soak.mjs <quarrow_bench_app built with QUARROW_AUTOMATION for the demo service>
//        <quarrow-demo-service> <api url> <certificate folder> [--minutes N] [--warm-up-minutes N] [--restored]
//        [--drawing <setting>] [--no-alerts]

import { readdirSync, readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { readDashboard } from '../tests/fullstack/app_page.mjs';
import { startDemoService } from '../tests/fullstack/demo_service.mjs';
import { pathsOf } from '../tests/fullstack/stack.mjs';
import { openRestoredDashboard, openSignedInDashboard } from './dashboard/signed_in_dashboard.mjs';
import { processTree, treeMemory } from './process_memory.mjs';
import { RENDER_SETTINGS } from './render_settings.mjs';
import { growthPerHour } from './soak_growth.mjs';

const { values: options, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    minutes: { type: 'string', default: '120' },
    'warm-up-minutes': { type: 'string', default: '30' },
    restored: { type: 'boolean', default: false },
    drawing: { type: 'string', default: 'default' },
    'no-alerts': { type: 'boolean', default: false },
  },
});
const [benchApp, serviceBinary, apiUrl, certificateFolder] = positionals;
const minutes = Number(options.minutes);
const warmUpMinutes = Number(options['warm-up-minutes']);
const drawing = RENDER_SETTINGS.find(({ name }) => name === options.drawing);
if (!certificateFolder || !(minutes > warmUpMinutes) || !(warmUpMinutes >= 0) || !drawing) {
  console.error('usage: node bench/soak.mjs <quarrow_bench_app> <quarrow-demo-service> <api url> <certificate folder> ' +
    '[--minutes N (default 120)] [--warm-up-minutes N (default 30, fewer than the minutes)] [--restored] ' +
    `[--drawing ${RENDER_SETTINGS.map(({ name }) => `'${name}'`).join('|')} (default 'default')] [--no-alerts]`);
  process.exit(2);
}
if (process.env.QUARROW_TEST_SECRET_SERVICE !== '1') {
  console.error('run this inside tests/support/with-secret-service.sh');
  process.exit(2);
}

const GOAL_MEMORY_MB_PER_HOUR = 5;
const GOAL_HIGHEST_ABOVE_WARM_MB = 50;
const SAMPLE_MS = 60_000;
const ACCESS_TOKEN_LIFETIME_SECONDS = 300;
const MB = 1024 * 1024;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Open file descriptors and threads of the tree under `root`. */
function handles(root) {
  let descriptors = 0;
  let threads = 0;
  for (const pid of processTree(root)) {
    try {
      descriptors += readdirSync(`/proc/${pid}/fd`).length;
      threads += Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/^Threads:\s+(\d+)$/m)[1]);
    } catch {
      // the process ended while being read
    }
  }
  return { descriptors, threads };
}

function sample(pid, minute) {
  const memory = treeMemory(pid);
  const byProcess = Object.fromEntries(memory.processes.map(({ name, bytes }) => [name, bytes]));
  const pageProcess = memory.processes.find(({ name }) => name.startsWith('WebKitWebProces'))?.pid;
  return { minute, pss: memory.bytes, once: memory.onceBytes, byProcess, pageProcess, ...handles(pid) };
}

const mb = (bytes) => (bytes / MB).toFixed(1);
const signed = (value, digits = 1) => `${value >= 0 ? '+' : ''}${value.toFixed(digits)}`;

function printSample(reading, log, notices) {
  const processes = Object.entries(reading.byProcess).map(([name, bytes]) => `${name} ${mb(bytes)}`).join(', ');
  console.log(`  ${String(reading.minute).padStart(4)}  ${mb(reading.pss).padStart(8)}  ${mb(reading.once).padStart(8)}` +
    `  ${String(reading.descriptors).padStart(4)}  ${String(reading.threads).padStart(7)}` +
    `  ${String(pathsOf(log, '/v1/trading/signals').length).padStart(5)}/${pathsOf(log, '/v1/trading/snapshot').length}` +
    `/${log.requests.filter((entry) => entry.path.endsWith('/candles')).length}  ${String(notices ?? '-').padStart(7)}   (${processes})`);
}

async function soak(service) {
  const open = options.restored ? openRestoredDashboard : openSignedInDashboard;
  const app = await open(benchApp, { appEnv: drawing.appEnv, alerts: !options['no-alerts'] });
  const readings = [];
  try {
    if (app.chartShown === false) console.log('  (the bots screen did not show its chart: the figures are of a dashboard without one)');
    console.log('  minute  PSS (MB)  once (MB)  fds  threads  signal/snapshot/chart requests  notices   (PSS by process, MB)');
    await service.reset();
    const started = Date.now();
    for (let minute = 0; minute <= minutes; minute += 1) {
      // Paced by the clock, so that reading the page and the service does not stretch the minutes.
      await sleep(Math.max(0, started + minute * SAMPLE_MS - Date.now()));
      const reading = sample(app.pid, minute);
      const log = await service.requests();
      await service.reset();
      const previous = readings.at(-1);
      if (previous && reading.pageProcess !== previous.pageProcess) {
        console.log(`  (the page's process ${previous.pageProcess} ended; the host loaded the page again in ${reading.pageProcess})`);
      }
      readings.push(reading);
      printSample(reading, log, app.session && (await readDashboard(app.session)).notices.length);
    }
    return readings;
  } finally {
    await app.stop();
  }
}

const api = new URL(apiUrl);
const service = await startDemoService(serviceBinary, { port: Number(api.port), certificateFolder, accessTokenLifetimeSeconds: ACCESS_TOKEN_LIFETIME_SECONDS });
let readings;
try {
  readings = await soak(service);
} finally {
  await service.stop();
}

const settled = readings.filter((reading) => reading.minute >= warmUpMinutes);
const pageProcesses = new Set(settled.map((reading) => reading.pageProcess));
if (pageProcesses.size > 1) {
  console.log(`  The page ran in ${pageProcesses.size} processes one after another from minute ${warmUpMinutes}: each new one starts`);
  console.log('  small, so the figures below understate the growth of one process.');
}
const first = settled[0];
const last = settled.at(-1);
const growth = (field) => growthPerHour(settled.map((reading) => ({ minute: reading.minute, value: reading[field] })));
console.log(`  Growth per hour from minute ${warmUpMinutes} to ${last.minute} (least-squares slope; change from first to last reading):`);
console.log(`    ${'PSS'.padEnd(24)} ${signed(growth('pss') / MB).padStart(7)} MB/h  (${signed((last.pss - first.pss) / MB)} MB)   goal <= ${GOAL_MEMORY_MB_PER_HOUR} MB/h`);
console.log(`    ${'pages counted once'.padEnd(24)} ${signed(growth('once') / MB).padStart(7)} MB/h  (${signed((last.once - first.once) / MB)} MB)   goal <= ${GOAL_MEMORY_MB_PER_HOUR} MB/h`);
console.log(`    ${'open file descriptors'.padEnd(24)} ${signed(growth('descriptors')).padStart(7)} /h    (${signed(last.descriptors - first.descriptors, 0)})   goal: no growth`);
console.log(`    ${'threads'.padEnd(24)} ${signed(growth('threads')).padStart(7)} /h    (${signed(last.threads - first.threads, 0)})   goal: no growth`);
const highestAbove = (field) => (Math.max(...settled.map((reading) => reading[field])) - first[field]) / MB;
console.log(`  Highest reading above minute ${first.minute}'s: PSS ${signed(highestAbove('pss'))} MB, pages counted once ` +
  `${signed(highestAbove('once'))} MB   goal <= ${GOAL_HIGHEST_ABOVE_WARM_MB} MB`);
console.log('  PSS shares pages with every other program that maps them (another WebKit program lowers it); the pages');
console.log('  counted once do not depend on other programs.');
