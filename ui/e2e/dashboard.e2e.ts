import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { BuiltPage } from './builtPage';
import { twoBotSnapshot } from './dashboardFixtures';
import { addTradingHost, trading, type TradingScript } from './dashboardHost';
import { callsOf, type FakeHostScript, type FakeUser } from './fakeHost';
import { minuteCandles, V2_TRADES } from './dashboardFixtures';

const SCREENSHOT_DIR = fileURLToPath(new URL('../test-results/', import.meta.url));
const TRADER: FakeUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada Lovelace', role: 'trader' };
const VIEWER: FakeUser = { id: 'u-2', email: 'grace@example.com', displayName: 'Grace Hopper', role: 'viewer' };
const LARGE = { viewport: { width: 1440, height: 900 } };
const SMALLEST = { viewport: { width: 920, height: 620 } };

function signedIn(user: FakeUser): FakeHostScript {
  return {
    restore: [{ value: user }],
    window: { x: 0, y: 0, width: 1440, height: 900 },
    monitor: { scaleFactor: 1, workArea: { position: { x: 0, y: 0 }, size: { width: 1440, height: 900 } } },
  };
}

function service(change: Partial<TradingScript> = {}): TradingScript {
  return {
    snapshot: twoBotSnapshot(),
    snapshotFailure: null,
    candles: { 'ES=F': minuteCandles('ES=F', 120, 5710), 'NQ=F': minuteCandles('NQ=F', 120, 20100), 'CL=F': minuteCandles('CL=F', 120, 68) },
    chartTrades: V2_TRADES,
    signals: [],
    settingsFailure: null,
    ...change,
  };
}

interface OpenOptions {
  user?: FakeUser;
  script?: TradingScript;
  context?: typeof LARGE & { reducedMotion?: 'reduce' };
  storage?: Record<string, string>;
  clockAt?: number;
}

async function openDashboard(built: BuiltPage, { user = TRADER, script = service(), context = LARGE, storage = {}, clockAt }: OpenOptions = {}) {
  return built.visit({
    host: signedIn(user),
    context,
    beforeLoad: async (page) => {
      await addTradingHost(page, script);
      await page.addInitScript((entries: Record<string, string>) => {
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, storage);
      if (clockAt !== undefined) await page.clock.install({ time: clockAt });
    },
  });
}

async function screenshot(page: Page, name: string): Promise<void> {
  await page.waitForTimeout(800);
  await page.screenshot({ path: `${SCREENSHOT_DIR}${name}.png` });
}

let built: BuiltPage;

beforeAll(async () => {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  built = await BuiltPage.start();
});

afterEach(async () => {
  await built.closeContexts();
});

afterAll(async () => {
  await built?.stop();
});

describe('screens', () => {
  it.each([
    ['1440', LARGE],
    ['920', SMALLEST],
  ])('workspace, menu, editor at %s', async (name, context) => {
    const { page, consoleErrors } = await openDashboard(built, { context });
    await page.locator('.bot-workspace').waitFor();
    await screenshot(page, `dashboard-${name}-workspace`);
    await page.locator('.bot-identity').click();
    await page.locator('.bot-picker__row').first().click();
    await screenshot(page, `dashboard-${name}-menu`);
    await page.getByRole('menuitem', { name: /Edit bot/ }).click();
    await screenshot(page, `dashboard-${name}-editor`);
    expect(consoleErrors).toEqual([]);
  });
});
