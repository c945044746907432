import { mkdtempSync, rmSync } from 'node:fs';
import type {} from '../chart/fixture/fixtureApi';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { build } from 'vite';
import { launchChromium } from './chromium';
import { serveDirectory, type StaticServer } from './staticServer';

const CONFIG = fileURLToPath(new URL('../vite.chart-fixture.config.ts', import.meta.url));

/** Builds the chart fixture page into a temporary directory; returns it. */
export async function buildChartFixture(): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), 'quarrow-chart-fixture-'));
  await build({ configFile: CONFIG, logLevel: 'warn', build: { outDir } });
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
    const dir = await buildChartFixture();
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
