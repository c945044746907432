// Memory: the PSS of all of a program's processes (the host and the WebKit processes it starts),
// and their pages counted once, which other programs on the machine do not change (see
// process_memory.mjs), read once they have settled. The app at the sign-in card (cold start probe build), the app at the
// card and signed in at full size (a WebDriver build signed in to the demo service through its
// form), and the baseline window at the card's size and at full size; each with every drawing
// setting (render_settings.mjs), and the app at the card with the other cache models. Run inside tests/support/with-secret-service.sh: signing in saves the session.
// Usage: node memory.mjs <quarrow_cold_start_probe> <quarrow_baseline_window> <quarrow_bench_app built
//        with QUARROW_AUTOMATION for the demo service> <quarrow-demo-service> <api url> <certificate folder> [runs]

import { mkdtempSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { readView, signIn } from '../tests/fullstack/app_page.mjs';
import { startDemoService } from '../tests/fullstack/demo_service.mjs';
import { processesRunning } from '../tests/support/processes.mjs';
import { waitFor } from '../tests/support/wait.mjs';
import { startDriver } from '../tests/support/webdriver.mjs';
import { windowGeometry } from '../tests/support/x11.mjs';
import { SCREEN, startBenchDesktop } from './bench_desktop.mjs';
import { startToFirstCall } from './first_call.mjs';
import { ratioToGoal } from './figures.mjs';
import { settledTreeMemory } from './process_memory.mjs';
import { RENDER_SETTINGS } from './render_settings.mjs';
import { TRADER } from '../tests/fullstack/demo_accounts.mjs';

const [probe, baseline, benchApp, serviceBinary, apiUrl, certificateFolder, runsArgument = '3'] = process.argv.slice(2);
if (!certificateFolder) {
  console.error('usage: node memory.mjs <quarrow_cold_start_probe> <quarrow_baseline_window> <quarrow_bench_app>' +
    ' <quarrow-demo-service> <api url> <certificate folder> [runs]');
  process.exit(2);
}
if (process.env.QUARROW_TEST_SECRET_SERVICE !== '1') {
  console.error('run this inside tests/support/with-secret-service.sh');
  process.exit(2);
}
const runs = Number(runsArgument);
const CARD = { width: 390, height: 330 };
// Goals: at most these multiples of the baseline window's reading at the same size and drawing
// setting, for PSS and for the pages counted once alike.
const GOAL_CARD_RATIO = 1.1;
const GOAL_SIGNED_IN_RATIO = 1.15;
const LAUNCHER = new URL('../tests/fullstack/app-on-test-bus.sh', import.meta.url).pathname;

const mb = (bytes) => `${(bytes / 1048576).toFixed(0)} MB`;

// Median of `runs` readings by total, keeping that reading's split by process.
async function medianReading(read) {
  const readings = [];
  for (let run = 0; run < runs; run += 1) readings.push(await read());
  readings.sort((a, b) => a.bytes - b.bytes);
  return readings[Math.floor((readings.length - 1) / 2)];
}

// "21 MB host + 180 MB WebKitWebProcess + ...", the program's own process called host.
function byProcess(reading) {
  const byName = new Map();
  reading.processes.forEach(({ name, bytes }, index) => {
    const key = index === 0 ? 'host' : name;
    byName.set(key, (byName.get(key) ?? 0) + bytes);
  });
  return [...byName].map(([name, bytes]) => `${mb(bytes)} ${name}`).join(' + ');
}

// One line: PSS and the pages counted once, and each one's ratio to `baseline`'s beside the goal.
function line(label, reading, { baseline: base, goal } = {}) {
  const cells = [label.padEnd(36), mb(reading.bytes).padStart(7), mb(reading.onceBytes).padStart(9)];
  if (base) {
    cells.push(`PSS ${ratioToGoal(reading.bytes / base.bytes, goal)}`);
    cells.push(`counted once ${ratioToGoal(reading.onceBytes / base.onceBytes, goal)}`);
  }
  if (!reading.settled) cells.push('(still changing after 20 s)');
  return `  ${cells.join('  ')}\n    by process (PSS): ${byProcess(reading)}`;
}

async function programAtFirstCall(command, args, env) {
  const { program } = await startToFirstCall(command, args, env);
  try {
    return await settledTreeMemory(program.pid);
  } finally {
    await program.stop();
  }
}

async function measureWithoutDriver() {
  const desktop = await startBenchDesktop();
  try {
    await programAtFirstCall(baseline, [], desktop.env); // starts the session's accessibility bus
    const figures = {};
    for (const setting of RENDER_SETTINGS) {
      const baselineAt = (size) => medianReading(() =>
        programAtFirstCall(baseline, [...setting.baselineArgs, '--size', `${size.width}x${size.height}`],
          { ...desktop.env, ...setting.baselineEnv }));
      figures[setting.name] = {
        baselineCard: await baselineAt(CARD),
        baselineScreen: await baselineAt(SCREEN),
        appCard: await medianReading(() => programAtFirstCall(probe, [], { ...desktop.env, ...setting.appEnv })),
      };
    }
    figures.cacheModels = {};
    for (const model of ['document-browser', 'web-browser']) {
      figures.cacheModels[model] = await medianReading(() =>
        programAtFirstCall(probe, [], { ...desktop.env, QUARROW_BENCH_CACHE_MODEL: model }));
    }
    return figures;
  } finally {
    await desktop.stop();
  }
}

async function measureSignedIn(service) {
  const desktop = await startBenchDesktop({ withBus: false });
  const homes = mkdtempSync(join(tmpdir(), 'quarrow-bench-homes-'));
  const appExecutable = realpathSync(benchApp);
  const appPid = () => processesRunning(appExecutable)[0];
  try {
    const figures = {};
    for (const setting of RENDER_SETTINGS) {
      const driver = await startDriver({
        ...desktop.env,
        ...setting.appEnv,
        XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR,
        QUARROW_FULLSTACK_APP: appExecutable,
        QUARROW_FULLSTACK_BUS: process.env.DBUS_SESSION_BUS_ADDRESS,
        QUARROW_FULLSTACK_HOMES: homes,
      });
      const card = [];
      const signedIn = [];
      for (let run = 0; run < runs; run += 1) {
        await service.reset();
        const session = await driver.newSession(LAUNCHER);
        const pid = await waitFor('the app to start', appPid);
        await waitFor('the sign-in form', async () => (await readView(session)).signInForm === 'login', { timeoutMs: 30_000 });
        card.push(await settledTreeMemory(pid));
        await signIn(session, TRADER);
        await waitFor('the dashboard', async () => {
          const view = await readView(session);
          return view.phase === 'ready';
        }, { timeoutMs: 30_000 });
        await waitFor('the window to fill the screen', async () =>
          JSON.stringify(await windowGeometry(desktop.display, 'Quarrow')) ===
            JSON.stringify({ x: 0, y: 0, ...SCREEN, viewable: true }));
        signedIn.push(await settledTreeMemory(pid));
        await invokeSignOut(session);
        await session.delete();
        await waitFor('the app to exit', () => appPid() === undefined);
      }
      const middle = (readings) => readings.sort((a, b) => a.bytes - b.bytes)[Math.floor((readings.length - 1) / 2)];
      figures[setting.name] = { card: middle(card), signedIn: middle(signedIn) };
    }
    return figures;
  } finally {
    await desktop.stop();
    rmSync(homes, { recursive: true, force: true });
  }
}

// The next run starts signed out, like the first.
async function invokeSignOut(session) {
  const outcome = await session.invoke('auth_logout');
  if (!outcome.ok) throw new Error(`sign-out failed: ${JSON.stringify(outcome.reason)}`);
}

const unattended = await measureWithoutDriver();
const api = new URL(apiUrl);
const service = await startDemoService(serviceBinary, {
  port: Number(api.port),
  certificateFolder,
  accessTokenLifetimeSeconds: 3600,
});
let driven;
try {
  driven = await measureSignedIn(service);
} finally {
  await service.stop();
}
console.log(`median of ${runs} runs each; screen ${SCREEN.width}x${SCREEN.height}, card ${CARD.width}x${CARD.height};` +
  ' columns: PSS, pages counted once');
for (const { name } of RENDER_SETTINGS) {
  const { baselineCard, baselineScreen, appCard } = unattended[name];
  const { card, signedIn } = driven[name];
  console.log(`${name}:`);
  console.log(line("baseline window at the card's size", baselineCard));
  console.log(line('baseline window at full size', baselineScreen));
  console.log(line('app at the sign-in card', appCard, { baseline: baselineCard, goal: GOAL_CARD_RATIO }));
  console.log(line('WebDriver build at the card', card, { baseline: baselineCard, goal: GOAL_CARD_RATIO }));
  console.log(line('WebDriver build signed in, full size', signedIn, { baseline: baselineScreen, goal: GOAL_SIGNED_IN_RATIO }));
}
console.log('cache model of the app at the card, default drawing (the app sets document-viewer):');
for (const [model, reading] of Object.entries(unattended.cacheModels)) console.log(line(model, reading));
