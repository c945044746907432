// Heap census: the soak's signed-in dashboard (bench/soak.mjs, bench/dashboard/inspected_dashboard.mjs: signal alerts on for every bot, the
// snapshot and chart reloaded every 30 s, the access token renewed every 5 minutes) with the page's
// inspector open, to find what a window left open keeps. Every few minutes: WebKit's memory by
// category (the inspector's Memory domain), the page's live JavaScript objects by class (a heap
// snapshot, which collects everything unreachable first) and the memory of the app's process tree.
// At the end: the classes that grew from the first census after the warm-up to the last, and for the
// largest ones the chain of references that keeps their newest objects alive.
// Figures only; nothing here passes or fails. Run inside tests/support/with-secret-service.sh.
// Usage: node --experimental-websocket bench/heap_census.mjs <quarrow_bench_app built with QUARROW_AUTOMATION
//        for the demo service> <quarrow-demo-service> <api url> <certificate folder>
//        [--minutes N (default 30)] [--every N (default 5)] [--warm-up-minutes N (default 5)]
//        [--inspector-port N (default 47446)]

import { parseArgs } from 'node:util';
import { startDemoService } from '../tests/fullstack/demo_service.mjs';
import { openInspectedDashboard } from './dashboard/inspected_dashboard.mjs';
import { census, censusGrowth, nodesOf, retainingPath } from './heap_snapshot.mjs';
import { treeMemory } from './process_memory.mjs';

const { values: options, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    minutes: { type: 'string', default: '30' },
    every: { type: 'string', default: '5' },
    'warm-up-minutes': { type: 'string', default: '5' },
    'inspector-port': { type: 'string', default: '47446' },
  },
});
const [benchApp, serviceBinary, apiUrl, certificateFolder] = positionals;
const minutes = Number(options.minutes);
const every = Number(options.every);
const warmUpMinutes = Number(options['warm-up-minutes']);
if (!certificateFolder || !(every > 0) || !(minutes > warmUpMinutes) || !(warmUpMinutes >= 0)) {
  console.error('usage: node --experimental-websocket bench/heap_census.mjs <quarrow_bench_app> <quarrow-demo-service> ' +
    '<api url> <certificate folder> [--minutes N] [--every N] [--warm-up-minutes N (fewer than the minutes)] [--inspector-port N]');
  process.exit(2);
}
if (process.env.QUARROW_TEST_SECRET_SERVICE !== '1' || typeof WebSocket !== 'function') {
  console.error('run this inside tests/support/with-secret-service.sh, with node --experimental-websocket');
  process.exit(2);
}

const INSPECTOR_PORT = Number(options['inspector-port']);
const ACCESS_TOKEN_LIFETIME_SECONDS = 300;
const PATHS_SHOWN = { classes: 4, objectsPerClass: 2 };
const MB = 1024 * 1024;
const mb = (bytes) => (bytes / MB).toFixed(1);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function takeCensus(inspector, latestCategories, pid, minute) {
  const { snapshotData } = await inspector.send('Heap.snapshot');
  const snapshot = JSON.parse(snapshotData);
  const byClass = census(snapshot);
  const live = [...byClass.values()].reduce((sum, { bytes }) => sum + bytes, 0);
  const objects = [...byClass.values()].reduce((sum, { count }) => sum + count, 0);
  const categories = Object.entries(latestCategories()).map(([type, bytes]) => `${type} ${mb(bytes)}`).join(', ');
  const memory = treeMemory(pid);
  console.log(`  ${String(minute).padStart(4)}  ${mb(live).padStart(8)}  ${String(objects).padStart(8)}` +
    `  ${mb(memory.onceBytes).padStart(8)}   (${categories})`);
  return { minute, snapshot, byClass };
}

function printGrowth(first, last) {
  const grown = censusGrowth(first.byClass, last.byClass);
  console.log(`  Live objects that grew from minute ${first.minute} to ${last.minute}, most bytes first:`);
  for (const { className, count, bytes } of grown.slice(0, 20)) {
    console.log(`    ${className.padEnd(36)} ${`+${count}`.padStart(8)} objects  ${`+${(bytes / 1024).toFixed(1)}`.padStart(10)} KB`);
  }
  const firstIds = new Set(nodesOf(first.snapshot).map((node) => node.id));
  const lastNodes = nodesOf(last.snapshot);
  for (const { className } of grown.slice(0, PATHS_SHOWN.classes)) {
    const newest = lastNodes.filter((node) => node.className === className && !firstIds.has(node.id))
      .sort((a, b) => b.id - a.id).slice(0, PATHS_SHOWN.objectsPerClass);
    for (const { id } of newest) {
      const path = retainingPath(last.snapshot, id).map(({ className: name, edge }) => `${edge} ${name}`).join(' > ');
      console.log(`    kept: ${className} #${id}: ${path || '(reached by nothing the snapshot shows)'}`);
    }
  }
}

const api = new URL(apiUrl);
const service = await startDemoService(serviceBinary, { port: Number(api.port), certificateFolder, accessTokenLifetimeSeconds: ACCESS_TOKEN_LIFETIME_SECONDS });
try {
  const app = await openInspectedDashboard(benchApp, INSPECTOR_PORT);
  try {
    if (!app.chartShown) console.log('  (the bots screen did not show its chart: the figures are of a dashboard without one)');
    const { inspector } = app;
    let categories = {};
    inspector.on('Memory.trackingUpdate', ({ event }) => {
      categories = Object.fromEntries(event.categories.map(({ type, size }) => [type, size]));
    });
    await inspector.send('Memory.enable');
    await inspector.send('Memory.startTracking');
    console.log('  minute  live JS (MB)  objects  once (MB)   (WebKit memory by category, MB)');
    let baseline;
    let latest;
    const started = Date.now();
    for (let minute = 0; minute <= minutes; minute += every) {
      await sleep(Math.max(0, started + minute * 60_000 - Date.now()));
      latest = await takeCensus(inspector, () => categories, app.pid, minute);
      if (!baseline && minute >= warmUpMinutes) baseline = latest;
    }
    printGrowth(baseline, latest);
  } finally {
    await app.stop();
  }
} finally {
  await service.stop();
}
