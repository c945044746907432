// Snapshot refresh benchmark: the product's page, built as the app embeds it, with
// refresh_page.js loaded first in place of the desktop host (a trader signed in, 4 bots with 500
// trades each, the bots screen on the week's list of 500 trades and a chart of 360 bars). Each
// refresh runs the dashboard's snapshot poll with data one trade newer and times the page's script
// from the host's answer until the page is quiet again, in a bare WebKitGTK window (MiniBrowser
// through WebKitWebDriver under a private Xvfb), then in headless Chromium. Figures only; nothing
// here passes or fails.
// With --webkit-profile (run with node --experimental-websocket), the week's list in WebKitGTK only,
// with JavaScriptCore's sampling profiler on through the page's inspector during the refreshes:
// where their script time goes, by library or folder and by function.
// Usage: node bench/dashboard/refresh.mjs [--chromium-only | --webkit-only | --webkit-profile]

import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startGroup, stopEverything } from '../../tests/support/processes.mjs';
import { waitFor } from '../../tests/support/wait.mjs';
import { startScriptProfile, summarizeProfile } from '../script_profile.mjs';
import { connectInspector, evaluate, evaluateSettled, inspectorEnv } from '../web_inspector.mjs';
import { buildPage, servePage, UI_DIR } from '../static_page.mjs';
import { startDriver } from '../../tests/support/webdriver.mjs';
import { startXvfb } from '../../tests/support/xvfb.mjs';

const HOST_SCRIPT = fileURLToPath(new URL('./refresh_page.js', import.meta.url));
const MINI_BROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const SCREEN = { width: 1440, height: 900 };
const PLAN = { warmups: 3, runs: 15, quietMs: 400, restMs: 3000 };
const GOAL_MS = 8;
const INSPECTOR_PORT = 47447;


// Run in the page (serialized, so they use nothing from outside): first `prepare`, then `measure`.
async function prepare({ restMs }) {
  const bench = window.dashboardBench;
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  for (let tries = 0; !bench.ready(); tries += 1) {
    if (tries > 600) throw new Error(`the bots screen did not show its chart and ${bench.listedTrades} trades (rows: ${bench.rows()})`);
    await wait(50);
  }
  await document.fonts.ready;
  await wait(2000); // the entrance animations
  bench.keptCanvas = bench.chartCanvas();
  bench.candleCallsBefore = bench.calls.get_trading_candles;
  return { rest: await bench.rest(restMs) };
}

async function measure({ warmups, runs, quietMs }) {
  const bench = window.dashboardBench;
  for (let run = 0; run < warmups; run += 1) await bench.refresh(quietMs);
  const refreshes = [];
  for (let run = 0; run < runs; run += 1) refreshes.push(await bench.refresh(quietMs));
  const canvas = bench.keptCanvas;
  return {
    refreshes,
    trades: bench.listedTrades,
    rows: bench.rows(),
    chartKept: bench.chartCanvas() === canvas && canvas.isConnected,
    chartReloads: bench.calls.get_trading_candles - bench.candleCallsBefore,
  };
}

// The two lists the bots screen can show: the week's (the goal's case) and the day's, for comparison.
const LISTS = [
  { name: 'week', query: '' },
  { name: 'day', query: '?period=day' },
];

async function inWebKit(origin) {
  const home = mkdtempSync(join(tmpdir(), 'quarrow-dashboard-bench-home-'));
  try {
    const xvfb = await startXvfb({ ...SCREEN });
    const env = { PATH: process.env.PATH, HOME: home, DISPLAY: xvfb.display, GDK_BACKEND: 'x11', XDG_RUNTIME_DIR: home };
    const driver = await startDriver(env);
    const session = await driver.newSession(MINI_BROWSER, ['--automation']);
    const inPage = (step) => session.executeAsync(
      `const [plan, done] = arguments; (${step})(plan).then(done, (error) => done({ error: String(error) }));`, [PLAN]);
    try {
      await session.setTimeouts({ script: 600_000, pageLoad: 60_000 });
      await session.command('POST', '/window/rect', { x: 0, y: 0, ...SCREEN });
      const results = {};
      for (const { name, query } of LISTS) {
        await session.navigate(origin + query);
        const prepared = await inPage(prepare);
        results[name] = prepared.error ? prepared : { ...prepared, ...(await inPage(measure)) };
      }
      return results;
    } finally {
      await session.delete().catch(() => undefined);
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

// The week's refreshes in MiniBrowser started directly (its one remote inspector serves the profiler,
// so WebDriver cannot drive it), full screen, with JavaScriptCore's sampling profiler on.
async function profileInWebKit(origin) {
  const home = mkdtempSync(join(tmpdir(), 'quarrow-dashboard-bench-home-'));
  try {
    const xvfb = await startXvfb({ ...SCREEN });
    const env = { PATH: process.env.PATH, HOME: home, DISPLAY: xvfb.display, GDK_BACKEND: 'x11', XDG_RUNTIME_DIR: home, ...inspectorEnv(INSPECTOR_PORT) };
    startGroup(MINI_BROWSER, ['--full-screen', origin], { env });
    const inspector = await connectInspector(INSPECTOR_PORT);
    try {
      await waitFor('the page', () => evaluate(inspector, 'window.dashboardBench !== undefined'), { timeoutMs: 30_000 });
      const inPage = (step) => evaluateSettled(inspector, `(${step})(${JSON.stringify(PLAN)})`);
      const prepared = await inPage(prepare);
      const sampling = await startScriptProfile(inspector);
      const measured = await inPage(measure);
      return { week: { ...prepared, ...measured }, stackTraces: await sampling.stop() };
    } finally {
      inspector.close();
    }
  } finally {
    await stopEverything();
    rmSync(home, { recursive: true, force: true });
  }
}

async function inChromium(origin) {
  const require = createRequire(join(UI_DIR, 'package.json'));
  const { chromium } = require('playwright-core');
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
  try {
    const results = {};
    for (const { name, query } of LISTS) {
      const page = await browser.newPage({ viewport: SCREEN, screen: SCREEN });
      await page.goto(origin + query);
      results[name] = await page.evaluate(prepare, PLAN)
        .then(async (prepared) => ({ ...prepared, ...(await page.evaluate(measure, PLAN)) }))
        .catch((error) => ({ error: String(error) }));
      await page.close();
    }
    return results;
  } finally {
    await browser.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;
const spread = (values) => `median ${ms(median(values))} (min ${ms(Math.min(...values))}, max ${ms(Math.max(...values))})`;

function report(browser, { week, day }) {
  console.log(`\n${browser}`);
  for (const [name, result] of Object.entries({ week, day })) {
    if (result?.error) {
      console.log(`  ${name}'s list: the measurement failed: ${result.error}`);
      return;
    }
  }
  const lines = [
    [`Script per snapshot refresh, week's list (${week.trades} trades, ${week.rows} rows rendered)`, spread(week.refreshes.map((refresh) => refresh.ms)), `<= ${GOAL_MS} ms`],
    ['  up to the new list in the page', `median ${ms(median(week.refreshes.map((refresh) => refresh.domMs ?? NaN)))}`, ''],
    ['  parsing the answer on the page\'s thread (JSON)', `median ${ms(median(week.refreshes.map((refresh) => refresh.parseMs)))}`, ''],
    [`Script per snapshot refresh, day's list (${day.trades} trades, ${day.rows} rows rendered)`, spread(day.refreshes.map((refresh) => refresh.ms)), ''],
    ['Page at rest, 3 s (week, day)', `${ms(week.rest.ms)}, ${ms(day.rest.ms)}`, ''],
    ['Every refresh shown in the list', [week, day].every((result) => result.refreshes.every((refresh) => refresh.shown)) ? 'yes' : 'NO', 'yes'],
    ['Chart kept (same canvas, no reload)', [week, day].every((result) => result.chartKept && result.chartReloads === 0) ? 'yes' : 'NO', 'yes'],
  ];
  for (const [what, figure, goal] of lines) console.log(`  ${what.padEnd(54)} ${figure.padEnd(58)} ${goal ? `goal ${goal}` : ''}`.trimEnd());
}

function reportProfile({ week, stackTraces }, dir) {
  const assets = join(dir, 'assets');
  const scriptName = readdirSync(assets).find((name) => name.endsWith('.js'));
  const map = JSON.parse(readFileSync(join(assets, `${scriptName}.map`), 'utf8'));
  const { samples, self, byGroup } = summarizeProfile(stackTraces, { scriptName, map });
  const share = (count) => `${((100 * count) / samples).toFixed(1).padStart(5)} %`;
  console.log(`\nWebKitGTK (MiniBrowser, Xvfb), with the sampling profiler on: script per refresh, week's list ` +
    `(${week.trades} trades, ${week.rows} rows rendered), ${spread(week.refreshes.map((refresh) => refresh.ms))}`);
  console.log(`Where the refreshes spend their script time (${samples} samples, warm-ups included)`);
  console.log('  By library or folder (bench-host.js is the stand-in host, its data made up before each answer):');
  for (const [group, count] of byGroup) console.log(`    ${share(count)}  ${group}`);
  console.log('  By function on top of the stack:');
  for (const [name, count] of self.slice(0, 25)) console.log(`    ${share(count)}  ${name}`);
}

const only = process.argv[2];
const profiling = only === '--webkit-profile';
const dir = buildPage(profiling ? ['--sourcemap'] : []);
const { server, origin } = await servePage(dir, { headScript: HOST_SCRIPT });
try {
  if (profiling) {
    reportProfile(await profileInWebKit(origin), dir);
  } else {
    if (only !== '--chromium-only') report('WebKitGTK (MiniBrowser, Xvfb)', await inWebKit(origin));
    if (only !== '--webkit-only') report('Chromium (headless)', await inChromium(origin));
  }
} finally {
  server.close();
  await stopEverything();
  rmSync(dir, { recursive: true, force: true });
}
