// Cold start: from starting the process to the page's first bridge call reaching the host, over
// several runs under a private Xvfb. The probe build (quarrow_cold_start_probe) prints the
// CLOCK_MONOTONIC time of that call; the start is read from the same clock just before the spawn.
// Usage: node cold_start.mjs <quarrow_cold_start_probe> [runs]

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startGroup, stopEverything } from '../tests/support/processes.mjs';
import { startXvfb } from '../tests/support/xvfb.mjs';
import { startDbusSession } from '../tests/support/dbus_session.mjs';

const [probe, runsArgument = '10'] = process.argv.slice(2);
if (!probe) {
  console.error('usage: node cold_start.mjs <quarrow_cold_start_probe> [runs]');
  process.exit(2);
}
const runs = Number(runsArgument);
const timeoutMs = 30_000;

// Starts the probe and resolves with the milliseconds from just before the spawn to the first call.
async function measureOnce(env) {
  const start = process.hrtime.bigint(); // CLOCK_MONOTONIC, like the probe's report
  const app = startGroup(probe, [], { env });
  try {
    const reported = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error(`no first call within ${timeoutMs} ms:\n${app.output()}`)), timeoutMs);
      app.child.stdout.on('data', (chunk) => {
        text += chunk.toString();
        const match = text.match(/first-call-monotonic-ns (\d+)\n/);
        if (match) {
          clearTimeout(timer);
          resolve(BigInt(match[1]));
        }
      });
      app.exited.then(({ code, signal }) => {
        clearTimeout(timer);
        reject(new Error(`the probe exited (${signal ?? code}) before the first call:\n${app.output()}`));
      });
    });
    return Number(reported - start) / 1e6;
  } finally {
    await app.stop();
  }
}

const home = mkdtempSync(join(tmpdir(), 'quarrow-bench-'));
try {
  const xvfb = await startXvfb();
  const bus = await startDbusSession();
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    DISPLAY: xvfb.display,
    GDK_BACKEND: 'x11',
    DBUS_SESSION_BUS_ADDRESS: bus.address,
  };
  // The first start also starts the session's accessibility bus, which a desktop already runs.
  const warmUp = await measureOnce(env);
  const times = [];
  for (let run = 0; run < runs; run += 1) times.push(await measureOnce(env));
  const sorted = [...times].sort((a, b) => a - b);
  const median = (sorted[Math.floor((sorted.length - 1) / 2)] + sorted[Math.ceil((sorted.length - 1) / 2)]) / 2;
  const format = (ms) => `${ms.toFixed(0)} ms`;
  console.log(`cold start to the first bridge call over ${runs} runs: median ${format(median)} (goal <= 400 ms),` +
    ` min ${format(sorted[0])}, max ${format(sorted.at(-1))}; first start ${format(warmUp)} (not counted)`);
  console.log(`runs: ${times.map(format).join(', ')}`);
} finally {
  await stopEverything();
  rmSync(home, { recursive: true, force: true });
}
