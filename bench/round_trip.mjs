// Bridge round trip: sequential invoke('app:version') calls timed in the page with performance.now()
// (see round_trip_sampler.js), driven through WebKitWebDriver under a private Xvfb.
// Usage: node round_trip.mjs <quarrow built with QUARROW_AUTOMATION> [calls]

import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { stopEverything } from '../tests/support/processes.mjs';
import { startDriver } from '../tests/support/webdriver.mjs';
import { startXvfb } from '../tests/support/xvfb.mjs';
import { waitFor } from '../tests/support/wait.mjs';
import { mean, quantile, survivalCurve } from './equivalent_time.mjs';

const [binary, callsArgument = '10000'] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node round_trip.mjs <quarrow built with QUARROW_AUTOMATION> [calls]');
  process.exit(2);
}
const calls = Number(callsArgument);
const phases = 20;
const sampler = readFileSync(new URL('./round_trip_sampler.js', import.meta.url), 'utf8');

const home = mkdtempSync(join(tmpdir(), 'quarrow-bench-'));
try {
  const xvfb = await startXvfb();
  const driver = await startDriver({
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    DISPLAY: xvfb.display,
    GDK_BACKEND: 'x11',
  });
  const session = await driver.newSession(binary);
  await waitFor('the bridge', () => session.execute('return typeof window.quarrowHost?.invoke === "function"'));
  await session.setTimeouts({ script: 600_000 });
  const result = await session.executeAsync(sampler, [calls, phases]);
  if (result.error) throw new Error(`in the page: ${result.error}`);
  await session.delete().catch(() => {});

  const curve = survivalCurve(result.records, result.phases, result.grain);
  const format = (ms) => `${ms.toFixed(3)} ms`;
  console.log(`performance.now() grain in the page: ${result.grain} ms; timed at ${phases} phases per grain` +
    ` (resolution ${format(result.grain / phases)}), ${result.restarts} restarted waits`);
  console.log(`round trip over ${calls} sequential calls: median ${format(quantile(curve, 0.5))} (goal <= 0.3 ms),` +
    ` p99 ${format(quantile(curve, 0.99))} (goal <= 2 ms), mean ${format(mean(curve))}`);
  console.log(`back-to-back: ${calls} calls, mean ${format(result.backToBackMeanMs)} per call`);
} finally {
  await stopEverything();
  rmSync(home, { recursive: true, force: true });
}
