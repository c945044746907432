import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import type {} from '../chart/fixture/fixtureApi';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { launchChromium } from './chromium';
import { serveDirectory, type StaticServer } from './staticServer';

const UI_DIR = fileURLToPath(new URL('../', import.meta.url));

/**
 * Builds the chart fixture page into a temporary directory; returns it. A separate process, so that
 * the page gets React's production build rather than the test run's NODE_ENV.
 */
export function buildChartFixture(): string {
  const outDir = mkdtempSync(join(tmpdir(), 'quarrow-chart-fixture-'));
  const built = spawnSync(
    'npx',
    ['vite', 'build', '--config', 'vite.chart-fixture.config.ts', '--outDir', outDir, '--logLevel', 'warn'],
    { cwd: UI_DIR, env: { ...process.env, NODE_ENV: 'production' }, stdio: ['ignore', 'inherit', 'inherit'] },
  );
  if (built.status !== 0) throw new Error('building the chart fixture page failed');
  return outDir;
}

/** The chart fixture page served on loopback and opened in headless Chromium. */
export class ChartFixturePage {
  private contexts: BrowserContext[] = [];

  private constructor(
    private readonly dir: string,
    readonly server: StaticServer,
    private readonly browser: Browser,
  ) {}

  static async start(): Promise<ChartFixturePage> {
    const dir = buildChartFixture();
    return new ChartFixturePage(dir, await serveDirectory(dir), await launchChromium());
  }

  async open(viewport = { width: 1100, height: 560 }): Promise<Page> {
    const context = await this.browser.newContext({ viewport, deviceScaleFactor: 2 });
    this.contexts.push(context);
    const page = await context.newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.route(
      (url) => url.origin !== this.server.origin,
      (route) => route.abort(),
    );
    await page.goto(`${this.server.origin}/`);
    await page.waitForFunction(() => window.chartFixture !== undefined);
    await page.evaluate(() => document.fonts.ready);
    return page;
  }

  async closeContexts(): Promise<void> {
    await Promise.all(this.contexts.map((context) => context.close()));
    this.contexts = [];
  }

  async stop(): Promise<void> {
    await this.closeContexts();
    await this.browser.close();
    await this.server.close();
    rmSync(this.dir, { recursive: true, force: true });
  }
}
