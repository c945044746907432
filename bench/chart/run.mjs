// Chart benchmark: the chart fixture page in a bare WebKitGTK window (MiniBrowser through
// WebKitWebDriver under a private Xvfb), then in headless Chromium. Prints figures beside their goals;
// the goals are ratios to the component's own setData of the same bars, measured in the same run.
// Figures only; nothing here passes or fails.
// Usage: node bench/chart/run.mjs [--chromium-only | --webkit-only]

import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { stopEverything } from '../../tests/support/processes.mjs';
import { buildPage, servePage, UI_DIR } from '../static_page.mjs';
import { startDriver } from '../../tests/support/webdriver.mjs';
import { startXvfb } from '../../tests/support/xvfb.mjs';
import * as scenarios from './scenarios.js';

const MINI_BROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const VIEWPORT = { width: 1280, height: 640 };

const STEPS = [
  ['firstUpdate', { bars: 60_000, positions: 251, runs: 3 }],
  ['firstUpdate', { bars: 1_440, positions: 51, runs: 5 }],
  ['refresh', { bars: 60_000, positions: 251, runs: 7 }],
  ['pan', { bars: 500, positions: 250, showRiskBoxes: true, frames: 240 }],
  ['pan', { bars: 500, positions: 250, showRiskBoxes: false, frames: 240 }],
  ['sameDrawing', {}],
];


/** Runs every step in WebKitGTK; returns the figures by step. */
async function inWebKit(origin) {
  const xvfb = await startXvfb({ width: VIEWPORT.width, height: VIEWPORT.height + 80 });
  const home = mkdtempSync(join(tmpdir(), 'quarrow-chart-bench-home-'));
  const env = { PATH: process.env.PATH, HOME: home, DISPLAY: xvfb.display, GDK_BACKEND: 'x11', XDG_RUNTIME_DIR: home };
  const driver = await startDriver(env);
  const session = await driver.newSession(MINI_BROWSER, ['--automation']);
  try {
    await session.setTimeouts({ script: 600_000, pageLoad: 60_000 });
    await session.command('POST', '/window/rect', { x: 0, y: 0, ...VIEWPORT });
    await session.navigate(origin);
    await session.executeAsync(`const done = arguments[0];
      const wait = () => (window.chartFixture ? document.fonts.ready.then(() => done(true)) : setTimeout(wait, 20));
      wait();`);
    const results = [];
    for (const [name, options] of STEPS) {
      const value = await session.executeAsync(
        `const [options, done] = arguments; (${scenarios[name]})(options).then(done, (error) => done({ error: String(error) }));`,
        [options],
      );
      results.push(value);
    }
    await screenshotWebKit(session);
    return results;
  } finally {
    await session.delete().catch(() => undefined);
    rmSync(home, { recursive: true, force: true });
  }
}

async function screenshotWebKit(session) {
  await session.execute(`const chart = window.chartFixture;
    chart.clear();
    chart.showMarketDay({ bars: 1440, positions: 60 }, { preferences: { ...chart.state().preferences, showRiskBoxes: true } });`);
  await new Promise((done) => setTimeout(done, 800));
  const png = await session.command('GET', '/screenshot');
  const path = join(UI_DIR, 'test-results', 'chart-webkitgtk.png');
  const { mkdirSync, writeFileSync } = await import('node:fs');
  mkdirSync(join(UI_DIR, 'test-results'), { recursive: true });
  writeFileSync(path, Buffer.from(png, 'base64'));
  console.log(`(screenshot: ${path})`);
}

async function inChromium(origin) {
  const require = createRequire(join(UI_DIR, 'package.json'));
  const { chromium } = require('playwright-core');
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage({ viewport: VIEWPORT });
    await page.goto(origin);
    await page.waitForFunction(() => window.chartFixture !== undefined);
    const results = [];
    for (const [name, options] of STEPS) results.push(await page.evaluate(scenarios[name], options));
    return results;
  } finally {
    await browser.close();
  }
}

const ms = (value) => `${value.toFixed(1)} ms`;
const yes = (value) => (value ? 'yes' : 'NO');

function report(browser, [big, day, refresh, panZones, panBare, drawing]) {
  for (const result of [big, day, refresh, panZones, panBare, drawing]) {
    if (result?.error) {
      console.log(`${browser}: a step failed: ${result.error}`);
      return;
    }
  }
  const rows = [
    ['First update, 60,000 bars + ' + big.trades + ' trades', `${ms(big.ours)} = ${(big.ours / big.component).toFixed(2)} × component setData (${ms(big.component)})`, '<= 1.25 ×'],
    ['First update, 1,440 bars + ' + day.trades + ' trades', ms(day.ours), '<= 50 ms'],
    ['Refresh, newest bar changed (60,000 bars)', ms(refresh.changed), '<= 8 ms'],
    ['Refresh, one bar appended (60,000 bars)', `${ms(refresh.appended)} (full replace in the component: ${ms(refresh.componentFull)})`, '<= 8 ms'],
    ['Zone projection while panning, ' + panZones.zones + ' zones', `mean ${ms(panZones.meanMs)}, max ${ms(panZones.maxMs)}`, '<= 2 ms per frame'],
    ['Projections per frame', `${panZones.projections} in ${panZones.frames} frames, ${panZones.repeatsInFrame} frames with more than one`, 'never more than 1'],
    ['Frame rate while panning', `${panZones.fps.toFixed(1)} fps with zones, ${panBare.fps.toFixed(1)} fps without`, 'same as without'],
    ['Same drawing', `tail update as a new chart: ${yes(drawing.tail)}; full replace: ${yes(drawing.full)}; arrows as the component's: ${yes(drawing.arrows)}`, 'yes'],
  ];
  console.log(`\n${browser}`);
  for (const [what, figure, goal] of rows) console.log(`  ${what.padEnd(48)} ${figure.padEnd(70)} goal ${goal}`);
}

const only = process.argv[2];
const dir = buildPage(['--config', 'vite.chart-fixture.config.ts']);
const { server, origin } = await servePage(dir);
try {
  if (only !== '--chromium-only') report('WebKitGTK (MiniBrowser, Xvfb)', await inWebKit(origin));
  if (only !== '--webkit-only') report('Chromium (headless)', await inChromium(origin));
} finally {
  server.close();
  await stopEverything();
  rmSync(dir, { recursive: true, force: true });
}
