import { fileURLToPath } from 'node:url';
import type { BrowserContextOptions, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { builtPageForTests } from './builtPage';
import { MARKET_OPEN, minuteCandles, twoBotSnapshot, V2_TRADES } from './dashboardFixtures';
import { addTradingHost } from './dashboardHost';
import type { FakeHostScript, FakeUser } from './fakeHost';
import { compareWithReference, matchReference, type Tolerance } from './referenceImage.mjs';
import { addSettingsHost } from './settingsHost';

// Reference images of a few screens, compared with fresh screenshots so that a styling change shows.
// After an intended change of the look: QUARROW_UPDATE_REFERENCES=1 npx vitest run --config vitest.e2e.config.ts e2e/look.e2e.ts
const REFERENCE_DIR = fileURLToPath(new URL('./reference/', import.meta.url));
const ACTUAL_DIR = fileURLToPath(new URL('../test-results/reference-actual/', import.meta.url));

/** Antialiasing may move a little between machines; a changed colour, size or spacing may not. */
const TOLERANCE: Tolerance = { channelThreshold: 10, allowedFraction: 0.0003 };

/** Every clock reading of the page: a minute and a half after the fixture's last update. */
const NOW = MARKET_OPEN + 91.5 * 60_000;
const ADA: FakeUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada Lovelace', role: 'admin' };

const SIZES = {
  '1440x900': { width: 1440, height: 900 },
  '920x620': { width: 920, height: 620 },
} as const;

function host(user: FakeUser | null, size: { width: number; height: number }): FakeHostScript {
  return {
    restore: [{ value: user }],
    login: { failure: 'Invalid email or password' },
    window: { x: 0, y: 0, ...size },
    monitor: { scaleFactor: 1, workArea: { position: { x: 0, y: 0 }, size } },
  };
}

const built = builtPageForTests();

async function open(user: FakeUser | null, viewport: { width: number; height: number }): Promise<Page> {
  const context: BrowserContextOptions = { viewport, deviceScaleFactor: 1, reducedMotion: 'reduce' };
  const { page } = await built.visit({
    host: host(user, viewport),
    context,
    beforeLoad: async (visited) => {
      await visited.clock.setFixedTime(NOW);
      await addTradingHost(visited, {
        snapshot: twoBotSnapshot(),
        snapshotFailure: null,
        candles: { 'ES=F': minuteCandles('ES=F', 90, 5710), 'NQ=F': minuteCandles('NQ=F', 90, 20100), 'CL=F': minuteCandles('CL=F', 90, 68) },
        chartTrades: V2_TRADES,
        signals: [],
        settingsFailure: null,
      });
      await addSettingsHost(visited, { check: { value: null }, invites: [{ failure: 'Nothing scripted' }] });
    },
  });
  return page;
}

/** A screenshot once the fonts are in and every entrance has ended, with the text caret hidden. */
async function settledScreenshot(page: Page): Promise<Buffer> {
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  await page.waitForTimeout(1000);
  return page.screenshot({ animations: 'disabled', caret: 'hide' });
}

async function openWorkspace(size: keyof typeof SIZES): Promise<Page> {
  const page = await open(ADA, SIZES[size]);
  await page.locator('.bot-workspace').waitFor();
  await page.locator('.chart-canvas canvas').first().waitFor();
  return page;
}

async function openSettings(size: keyof typeof SIZES): Promise<Page> {
  const page = await openWorkspace(size);
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
  await page.getByText('Version 0.2.8 is up to date').waitFor();
  return page;
}

function expectReference(screenshot: Buffer, name: string): void {
  expect(matchReference(screenshot, `${REFERENCE_DIR}${name}.png`, `${ACTUAL_DIR}${name}.png`, TOLERANCE)).toBeNull();
}

/** What one look-table line says of an element: computed style values, and its box's height or width. */
type Look = Record<string, string>;

/** Computed style and box measures of the first element of each selector; text sizes are at "medium" (+1 px). */
async function looks(page: Page, wanted: Record<string, Look>): Promise<Record<string, Look>> {
  return page.evaluate((entries) => {
    const measured: Record<string, Record<string, string>> = {};
    for (const [selector, look] of Object.entries(entries)) {
      const element = document.querySelector(selector);
      if (element === null) {
        measured[selector] = { missing: 'true' };
        continue;
      }
      const style = getComputedStyle(element);
      const box = element.getBoundingClientRect();
      measured[selector] = Object.fromEntries(
        Object.keys(look).map((property) => [
          property,
          property === 'box-height' ? `${box.height}px` : property === 'box-width' ? `${box.width}px` : style.getPropertyValue(property),
        ]),
      );
    }
    return measured;
  }, wanted);
}

describe("the workspace's look table", () => {
  it('status bar, stats strip, chart panel and trades panel', async () => {
    const wanted: Record<string, Look> = {
      '.bot-status-bar': { 'box-height': '62px', 'border-top-left-radius': '15px', 'padding-left': '20px' },
      '.bot-identity__status': { 'font-size': '13px', 'font-weight': '560' },
      '.bot-identity__label': { 'font-size': '12px', color: 'rgb(89, 99, 113)' },
      '.bot-status-bar .segmented button.active': { 'box-height': '25px', 'font-size': '10px', color: 'rgb(228, 233, 239)', 'background-color': 'rgba(118, 139, 168, 0.14)' },
      '.bar-profit__caption': { 'font-size': '9px', 'font-weight': '600', color: 'rgb(78, 88, 101)' },
      '.bot-toggle': { 'box-height': '32px', 'font-size': '11px', 'font-weight': '580' },
      '.stats-strip': { 'box-height': '88px', 'border-top-left-radius': '15px' },
      '.stats-strip__cell': { 'padding-left': '20px' },
      '.stats-strip__caption': { 'font-size': '10px', 'font-weight': '520', color: 'rgb(89, 99, 113)' },
      '.stats-strip__value': { 'font-size': '19px', 'font-weight': '540' },
      '.stats-strip__note': { 'font-size': '9px', color: 'rgb(72, 81, 93)' },
      '.chart-panel__heading': { 'box-height': '58px' },
      '.live-source': { 'font-size': '9px', 'font-weight': '600', color: 'rgb(101, 112, 125)' },
      '.chart-panel__symbol': { 'font-size': '14px', 'font-weight': '570' },
      '.chart-panel__description': { 'font-size': '10px', color: 'rgb(79, 88, 100)' },
      '.chart-toolbar': { 'box-height': '36px', 'border-bottom-color': 'rgba(255, 255, 255, 0.043)' },
      '.timeframe-tabs button:not(.active)': { 'box-height': '24px', 'border-top-left-radius': '6px', 'font-size': '9px', 'font-weight': '560', color: 'rgb(81, 91, 104)' },
      '.timeframe-tabs button.active': { color: 'rgb(226, 231, 237)', 'background-color': 'rgba(118, 139, 168, 0.13)' },
      '.chart-toolbar__hint': { 'font-size': '9px', color: 'rgb(63, 72, 84)' },
      '.chart-footer': { 'box-height': '38px', 'font-size': '9px', color: 'rgb(77, 86, 98)' },
      '.trades-panel__heading': { 'box-height': '58px' },
      '.trade-columns': { 'box-height': '32px', 'font-size': '9px', color: 'rgb(69, 78, 90)' },
      '.trade-row': { 'min-height': '57px', 'font-size': '10px' },
      '.trades-panel__all': { 'box-height': '42px', 'font-size': '10px', color: 'rgb(101, 112, 125)' },
    };
    const page = await openWorkspace('1440x900');

    await expect(looks(page, wanted)).resolves.toEqual(wanted);
  });
});

describe('window-size adaptation', () => {
  it.each<[string, { width: number; height: number }, Record<string, string>]>([
    ['1121x731', { width: 1121, height: 731 }, { trades: '350px', cellPadding: '20px', strip: '88px', row: '57px', chart: '245px' }],
    ['1120x731', { width: 1120, height: 731 }, { trades: '310px', cellPadding: '14px', strip: '88px', row: '57px', chart: '245px' }],
    ['1121x730', { width: 1121, height: 730 }, { trades: '350px', cellPadding: '20px', strip: '76px', row: '48px', chart: '230px' }],
    ['920x620', { width: 920, height: 620 }, { trades: '310px', cellPadding: '14px', strip: '76px', row: '48px', chart: '230px' }],
  ])('at %s', async (_size, viewport, expected) => {
    const page = await open(ADA, viewport);
    await page.locator('.bot-workspace').waitFor();
    const measured = await page.evaluate(() => {
      const style = (css: string) => getComputedStyle(document.querySelector(css)!);
      return {
        trades: `${document.querySelector('.trades-panel')!.getBoundingClientRect().width}px`,
        cellPadding: style('.stats-strip__cell').paddingLeft,
        strip: style('.stats-strip').height,
        row: style('.trade-row').minHeight,
        chart: style('.chart-canvas').minHeight,
      };
    });

    expect(measured).toEqual(expected);
  });

  it('keeps the dashboard at 920 x 620 in a smaller window and clips it there', async () => {
    const page = await open(ADA, { width: 800, height: 500 });
    await page.locator('.bot-workspace').waitFor();

    const shell = await page.locator('.dashboard-shell').boundingBox();
    const scrolled = await page.evaluate(() => {
      window.scrollTo(200, 200);
      return [document.scrollingElement?.scrollLeft, document.scrollingElement?.scrollTop];
    });

    expect(shell).toMatchObject({ width: 920, height: 620 });
    expect(scrolled).toEqual([0, 0]);
  });
});

describe('reference images', () => {
  it('the sign-in card with its error line', async () => {
    const page = await open(null, { width: 390, height: 330 });
    await page.getByLabel('Email').fill('ada@example.com');
    await page.getByLabel('Password').fill('not the password');
    await page.getByLabel('Password').press('Enter');
    await page.locator('.form-error').waitFor();
    await page.getByLabel('Password').blur();

    expectReference(await settledScreenshot(page), 'sign-in-error');
  });

  it.each(Object.keys(SIZES) as Array<keyof typeof SIZES>)('the workspace at %s', async (size) => {
    expectReference(await settledScreenshot(await openWorkspace(size)), `workspace-${size}`);
  });

  it.each(Object.keys(SIZES) as Array<keyof typeof SIZES>)('the settings screen at %s', async (size) => {
    expectReference(await settledScreenshot(await openSettings(size)), `settings-${size}`);
  });

  it('catch a changed token', async () => {
    const page = await openWorkspace('1440x900');
    await page.evaluate(() => document.documentElement.style.setProperty('--color-heading', '#c9a13b'));

    const mismatch = compareWithReference(await settledScreenshot(page), `${REFERENCE_DIR}workspace-1440x900.png`, `${ACTUAL_DIR}changed-heading.png`, TOLERANCE);

    expect(mismatch).toMatch(/^\d+ pixels \([\d.]+ %\) differ within /);
  });
});
