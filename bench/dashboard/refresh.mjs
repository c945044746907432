// Snapshot refresh benchmark: the product's page, built as the app embeds it, with
// refresh_page.js loaded first in place of the desktop host (a trader signed in, 4 bots with 500
// trades each, the bots screen on the week's list of 500 trades and a chart of 360 bars). Each
// refresh runs the dashboard's snapshot poll with data one trade newer and times the page's script
// from the host's answer until the page is quiet again, in a bare WebKitGTK window (MiniBrowser
// through WebKitWebDriver under a private Xvfb), then in headless Chromium. Figures only; nothing
// here passes or fails.
// Usage: node bench/dashboard/refresh.mjs [--chromium-only | --webkit-only]

import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { stopEverything } from '../../tests/support/processes.mjs';
import { buildPage, servePage, UI_DIR } from '../static_page.mjs';
import { startDriver } from '../../tests/support/webdriver.mjs';
import { startXvfb } from '../../tests/support/xvfb.mjs';

const HOST_SCRIPT = fileURLToPath(new URL('./refresh_page.js', import.meta.url));
const MINI_BROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const SCREEN = { width: 1440, height: 900 };
const PLAN = { warmups: 3, runs: 15, quietMs: 400, restMs: 3000 };
const GOAL_MS = 8;


// Runs in the page (serialized, so it uses nothing from outside).
async function measure({ warmups, runs, quietMs, restMs }) {
  const bench = window.dashboardBench;
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  for (let tries = 0; !bench.ready(); tries += 1) {
    if (tries > 600) throw new Error(`the bots screen did not show its chart and ${bench.listedTrades} trades (rows: ${bench.rows()})`);
    await wait(50);
  }
  await document.fonts.ready;
  await wait(2000); // the entrance animations
  const canvas = bench.chartCanvas();
  const candleCalls = bench.calls.get_trading_candles;
  const rest = await bench.rest(restMs);
  for (let run = 0; run < warmups; run += 1) await bench.refresh(quietMs);
  const refreshes = [];
  for (let run = 0; run < runs; run += 1) refreshes.push(await bench.refresh(quietMs));
  return {
    rest,
    refreshes,
    trades: bench.listedTrades,
    rows: bench.rows(),
    chartKept: bench.chartCanvas() === canvas && canvas.isConnected,
    chartReloads: bench.calls.get_trading_candles - candleCalls,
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
    try {
      await session.setTimeouts({ script: 600_000, pageLoad: 60_000 });
      await session.command('POST', '/window/rect', { x: 0, y: 0, ...SCREEN });
      const results = {};
      for (const { name, query } of LISTS) {
        await session.navigate(origin + query);
        results[name] = await session.executeAsync(
          `const [plan, done] = arguments; (${measure})(plan).then(done, (error) => done({ error: String(error) }));`,
          [PLAN],
        );
      }
      return results;
    } finally {
      await session.delete().catch(() => undefined);
    }
  } finally {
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
      results[name] = await page.evaluate(measure, PLAN).catch((error) => ({ error: String(error) }));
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
    ['  parsing the answer (JSON)', `median ${ms(median(week.refreshes.map((refresh) => refresh.parseMs)))}`, ''],
    [`Script per snapshot refresh, day's list (${day.trades} trades, ${day.rows} rows rendered)`, spread(day.refreshes.map((refresh) => refresh.ms)), ''],
    ['Page at rest, 3 s (week, day)', `${ms(week.rest.ms)}, ${ms(day.rest.ms)}`, ''],
    ['Every refresh shown in the list', [week, day].every((result) => result.refreshes.every((refresh) => refresh.shown)) ? 'yes' : 'NO', 'yes'],
    ['Chart kept (same canvas, no reload)', [week, day].every((result) => result.chartKept && result.chartReloads === 0) ? 'yes' : 'NO', 'yes'],
  ];
  for (const [what, figure, goal] of lines) console.log(`  ${what.padEnd(54)} ${figure.padEnd(58)} ${goal ? `goal ${goal}` : ''}`.trimEnd());
}

const only = process.argv[2];
const dir = buildPage();
const { server, origin } = await servePage(dir, { headScript: HOST_SCRIPT });
try {
  if (only !== '--chromium-only') report('WebKitGTK (MiniBrowser, Xvfb)', await inWebKit(origin));
  if (only !== '--webkit-only') report('Chromium (headless)', await inChromium(origin));
} finally {
  server.close();
  await stopEverything();
  rmSync(dir, { recursive: true, force: true });
}
