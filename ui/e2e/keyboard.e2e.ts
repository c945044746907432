import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { accessibilityViolations } from './accessibility';
import { builtPageForTests } from './builtPage';
import { LARGE, minuteCandles, signedInHost, SMALLEST, TRADER, twoBotSnapshot, V2_TRADES, VIEWER } from './dashboardFixtures';
import { addTradingHost, type TradingScript } from './dashboardHost';
import { callsOf, hostRecord } from './fakeHost';
import { saveScreenshot } from './screenshots';

/** The two-bot market day with bot v2's daily limits and P&L of the day set. */
function snapshotWithLimits(maxDailyLoss: number | null, maxDailyWin: number | null, dayProfit = 397.5): TradingScript['snapshot'] {
  const { marketDate, bots } = twoBotSnapshot();
  const [m1, v2] = bots;
  const settings = { capital: 25000, maxDailyLoss, maxDailyWin, riskMultiplier: 1 };
  return { marketDate, bots: [m1!, { ...v2!, settings, performance: { ...v2!.performance, day: { ...v2!.performance.day, profit: dayProfit } } }] };
}

function service(snapshot = snapshotWithLimits(500, 1000)): TradingScript {
  return {
    snapshot,
    snapshotFailure: null,
    candles: { 'ES=F': minuteCandles('ES=F', 120, 5710), 'NQ=F': minuteCandles('NQ=F', 120, 20100), 'CL=F': minuteCandles('CL=F', 90, 68) },
    chartTrades: V2_TRADES,
    signals: [],
    settingsFailure: null,
  };
}

async function openWorkspace({ user = TRADER, script = service(), context = LARGE } = {}): Promise<Page> {
  const { page } = await built.visit({
    host: signedInHost(user, context.viewport),
    context,
    beforeLoad: (visited) => addTradingHost(visited, script),
  });
  await page.locator('.bot-workspace').waitFor();
  return page;
}

const checkedTimeframe = (page: Page) => page.getByRole('radiogroup', { name: 'Chart timeframe' }).locator('[aria-checked=true]').textContent();
const shownSymbol = (page: Page) => page.locator('.chart-panel__symbol').textContent();
const workspaceName = (page: Page) => page.locator('.bot-workspace:not([inert])').getAttribute('aria-label');

/** The take-profit and stop frames' horizontal places on the chart, with any move of the overlay as a whole. */
function zoneFrames(page: Page): Promise<number[][]> {
  return page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const overlay = document.querySelector('.chart-risk-overlay')!;
    const shift = new DOMMatrix(getComputedStyle(overlay).transform).e;
    return [...overlay.querySelectorAll('.risk-zone:not([display=none]) .risk-zone__frame')].map((frame) => [
      Number(frame.getAttribute('x')) + shift,
      Number(frame.getAttribute('width')),
    ]);
  });
}

async function panAndZoom(page: Page): Promise<void> {
  const chart = (await page.locator('.chart-canvas').boundingBox())!;
  const [x, y] = [chart.x + chart.width / 2, chart.y + chart.height / 2];
  await page.mouse.move(x, y);
  await page.mouse.wheel(0, -400);
  await page.mouse.down();
  await page.mouse.move(x + 160, y, { steps: 5 });
  await page.mouse.up();
}

const built = builtPageForTests();

describe('keyboard control', () => {
  it('1 to 5 pick the timeframe, the arrows step through the symbols, R resets the chart as Reset does', async () => {
    const page = await openWorkspace();
    await page.keyboard.press('2');
    await expect(checkedTimeframe(page)).resolves.toBe('5m');
    await page.keyboard.press('5');
    await expect(checkedTimeframe(page)).resolves.toBe('1D');
    await page.keyboard.press('1');
    await expect(checkedTimeframe(page)).resolves.toBe('1m');

    await page.keyboard.press('ArrowRight');
    await expect(shownSymbol(page)).resolves.toBe('NQ=F');
    // Past the last tab it goes round to the first.
    await page.keyboard.press('ArrowRight');
    await expect(shownSymbol(page)).resolves.toBe('ES=F');
    await page.keyboard.press('ArrowLeft');
    await expect(shownSymbol(page)).resolves.toBe('NQ=F');
    await page.keyboard.press('ArrowLeft');
    await expect(shownSymbol(page)).resolves.toBe('ES=F');
    await page.waitForFunction(() => (Reflect.get(window, 'fakeHostRecord') as { calls: { operation: string }[] }).calls.filter((call) => call.operation === 'get_trading_candles').length >= 8);
    const queries = (await callsOf(page, 'get_trading_candles')).map((call) => call.args && [call.args.timeframe, call.args.symbol]);
    expect(queries.slice(0, 8)).toEqual([
      ['1m', 'ES=F'],
      ['5m', 'ES=F'],
      ['1d', 'ES=F'],
      ['1m', 'ES=F'],
      ['1m', 'NQ=F'],
      ['1m', 'ES=F'],
      ['1m', 'NQ=F'],
      ['1m', 'ES=F'],
    ]);

    await page.locator('.chart-footer').getByText('120 bars · 1m source').waitFor();
    await panAndZoom(page);
    const moved = await zoneFrames(page);
    await page.getByRole('button', { name: 'Reset' }).click();
    const byButton = await zoneFrames(page);
    expect(byButton).toHaveLength(1);
    expect(moved).not.toEqual(byButton);
    await panAndZoom(page);
    await page.keyboard.press('r');
    const byKey = await zoneFrames(page);
    byKey.flat().forEach((value, index) => expect(value).toBeCloseTo(byButton.flat()[index]!, 0));
  });

  it('B opens and closes the bot menu, [ and ] step through the bots, Ctrl+, opens the settings', async () => {
    const page = await openWorkspace();
    const menu = page.locator('.bot-picker-cluster');
    await page.keyboard.press('b');
    await menu.waitFor();
    await page.keyboard.press('Shift+B');
    await menu.waitFor({ state: 'detached' });

    await expect(workspaceName(page)).resolves.toBe('Momentum v2 workspace');
    await page.keyboard.press(']');
    // v2 is the last bot: the next one is the first.
    await page.getByRole('region', { name: 'Mean Revert workspace' }).waitFor();
    await page.keyboard.press('[');
    await page.getByRole('region', { name: 'Momentum v2 workspace' }).waitFor();

    await page.keyboard.press('Control+,');
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
    await expect(page.locator('.rail-item.active').getAttribute('aria-label')).resolves.toBe('Settings');
    // From the settings B brings the bots back with the menu open.
    await page.keyboard.press('b');
    await menu.waitFor();
    await page.locator('.bot-workspace').waitFor();
  });

  it('? opens the sheet of shortcuts: focus on its close button, other keys wait, Esc closes it and focus returns', async () => {
    const page = await openWorkspace();
    const period = page.getByRole('radio', { name: 'Week' });
    await period.focus();
    await page.keyboard.press('?');
    const sheet = page.getByRole('dialog', { name: 'Shortcuts' });
    await sheet.waitFor();
    await expect(sheet.locator('dt').allInnerTexts()).resolves.toEqual([
      'Chart timeframe: 1m, 5m, 15m, 1H, 1D',
      'Previous or next symbol',
      'Reset chart view',
      'Bot menu',
      'Previous or next bot',
      'Settings',
      'Keyboard shortcuts',
    ]);
    const caps = await sheet.locator('dd').evaluateAll((rows) => rows.map((row) => [...row.querySelectorAll('kbd')].map((cap) => cap.textContent)));
    expect(caps).toEqual([['1', '2', '3', '4', '5'], ['←', '→'], ['R'], ['B'], ['[', ']'], ['Ctrl', ','], ['?']]);
    await expect(page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).resolves.toBe('Close keyboard shortcuts');
    await page.waitForTimeout(400);
    await saveScreenshot(page, 'keyboard-1440-sheet');
    await expect(accessibilityViolations(page)).resolves.toEqual([]);

    await page.keyboard.press('3');
    await page.keyboard.press('b');
    await expect(checkedTimeframe(page)).resolves.toBe('1m');
    await expect(page.locator('.bot-picker-cluster').count()).resolves.toBe(0);

    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    await expect(page.evaluate(() => document.activeElement?.textContent)).resolves.toBe('Week');
    // The sheet closes on a press beside it too.
    await page.keyboard.press('?');
    await sheet.waitFor();
    await page.mouse.click(1400, 880);
    await sheet.waitFor({ state: 'detached' });
  });

  it('the bot editor and the trade list hold the focus: in at opening, Tab kept inside, Esc from anywhere, focus back to the opener', async () => {
    const page = await openWorkspace();
    const focusedInside = (name: string) =>
      page.evaluate((dialogName) => {
        const dialog = [...document.querySelectorAll('[role=dialog]')].find((element) => element.getAttribute('aria-labelledby') !== null && document.getElementById(element.getAttribute('aria-labelledby')!)?.textContent === dialogName);
        return dialog !== undefined && dialog.contains(document.activeElement) && document.activeElement !== dialog;
      }, name);

    await page.locator('.bot-identity').focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.getByRole('menuitem', { name: /Edit bot/ }).focus();
    await page.keyboard.press('Enter');
    const editor = page.getByRole('dialog', { name: 'Momentum v2' });
    await editor.waitFor();
    await expect(page.evaluate(() => (document.activeElement as HTMLInputElement).value)).resolves.toBe('25000');
    for (const key of [...Array<string>(12).fill('Tab'), ...Array<string>(12).fill('Shift+Tab')]) {
      await page.keyboard.press(key);
      await expect(focusedInside('Momentum v2')).resolves.toBe(true);
    }
    // A press on the dialog's text takes the focus off every control; Esc still closes it.
    await editor.locator('.bot-editor__note').first().click();
    await expect(focusedInside('Momentum v2')).resolves.toBe(false);
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    await expect(page.evaluate(() => document.activeElement?.className)).resolves.toBe('bot-identity');

    const viewAll = page.getByRole('button', { name: /View all trades/ });
    await viewAll.focus();
    await page.keyboard.press('Enter');
    const trades = page.getByRole('dialog', { name: 'All trades' });
    await trades.waitFor();
    await expect(page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).resolves.toBe('Close trade list');
    for (let press = 0; press < 8; press += 1) {
      await page.keyboard.press('Shift+Tab');
      await expect(focusedInside('All trades')).resolves.toBe(true);
    }
    await page.keyboard.press('Escape');
    await trades.waitFor({ state: 'detached' });
    await expect(page.evaluate(() => document.activeElement?.className)).resolves.toBe('trades-panel__all');
  });

  it('leaves keys typed into a field or pressed in a dialog to them', async () => {
    const page = await openWorkspace();
    await page.getByRole('button', { name: /View all trades/ }).click();
    const trades = page.getByRole('dialog', { name: 'All trades' });
    await trades.waitFor();
    await page.keyboard.press('4');
    await page.keyboard.press('?');
    await expect(checkedTimeframe(page)).resolves.toBe('1m');
    await expect(page.getByRole('dialog').count()).resolves.toBe(1);
    await page.keyboard.press('Escape');
    await trades.waitFor({ state: 'detached' });

    await page.keyboard.press('Control+,');
    const name = page.getByLabel('Username');
    await name.fill('');
    await name.pressSequentially('Ada [b] 2?');
    await expect(name.inputValue()).resolves.toBe('Ada [b] 2?');
    await expect(page.getByRole('dialog').count()).resolves.toBe(0);
    await expect(page.locator('.rail-item.active').getAttribute('aria-label')).resolves.toBe('Settings');
  });

  it('a viewer has the same keys, and none of them sends a change', async () => {
    const page = await openWorkspace({ user: VIEWER });
    for (const key of ['2', 'ArrowRight', 'r', ']', '[', 'b', 'b', '?']) {
      await page.keyboard.press(key);
    }
    const sheet = page.getByRole('dialog', { name: 'Shortcuts' });
    await sheet.waitFor();
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    await page.keyboard.press('Control+,');
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
    const sent = (await hostRecord(page)).calls.map((call) => call.operation);
    expect(sent.filter((operation) => operation.startsWith('set_'))).toEqual([]);
  });
});

describe('the daily-limit gauge', () => {
  it.each([
    ['1440', LARGE],
    ['920', SMALLEST],
  ])('sits in the status bar at %s without crowding it, and tells the room on hover', async (name, context) => {
    const page = await openWorkspace({ context });
    const gauge = page.getByRole('meter', { name: 'Daily limits' });
    await expect(gauge.getAttribute('aria-valuetext')).resolves.toBe('Today’s P&L +$397.50 · $897.50 to loss limit · $602.50 to win limit');

    const layout = await page.evaluate(() => {
      const box = (selector: string) => document.querySelector(selector)!.getBoundingClientRect();
      const bar = box('.bot-status-bar');
      const actions = [...document.querySelectorAll('.bot-status-bar__actions > *')].map((element) => element.getBoundingClientRect());
      return {
        barHeight: bar.height,
        identityRight: box('.bot-identity').right,
        gaugeLeft: box('.limit-gauge').left,
        actionsRight: Math.max(...actions.map((rect) => rect.right)),
        barInnerRight: bar.right - 20,
        overflows: [...document.querySelectorAll('.bot-status-bar, .bot-status-bar__actions')].some((element) => element.scrollWidth > element.clientWidth),
      };
    });
    expect(layout.barHeight).toBe(62);
    expect(layout.identityRight).toBeLessThanOrEqual(layout.gaugeLeft);
    expect(layout.actionsRight).toBeLessThanOrEqual(layout.barInnerRight + 0.5);
    expect(layout.overflows).toBe(false);

    await page.locator('.limit-gauge').hover();
    const tooltip = page.locator('.limit-gauge__tooltip');
    await expect(tooltip.textContent()).resolves.toBe('$897.50 to loss limit · $602.50 to win limit');
    await page.waitForFunction(() => getComputedStyle(document.querySelector('.limit-gauge__tooltip')!).opacity === '1');
    const inside = await tooltip.evaluate((element) => {
      const rect = element.getBoundingClientRect();
      return rect.left >= 0 && rect.right <= window.innerWidth;
    });
    expect(inside).toBe(true);
    await saveScreenshot(page, `keyboard-${name}-gauge`);
    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });

  it.each([
    ['clear', 397.5, 'rgb(118, 139, 168)'],
    ['near-loss', -400, 'rgb(221, 154, 97)'],
    ['near-win', 800, 'rgb(221, 154, 97)'],
    ['loss-reached', -500, 'rgb(240, 108, 118)'],
    ['win-reached', 1000.25, 'rgb(69, 214, 142)'],
  ])('is %s at a P&L of %d, its marker %s', async (tone, profit, colour) => {
    const page = await openWorkspace({ script: service(snapshotWithLimits(500, 1000, profit)) });
    const gauge = page.locator('.limit-gauge');
    await expect(gauge.getAttribute('class')).resolves.toBe(`limit-gauge limit-gauge--${tone}`);
    await page.waitForTimeout(500);
    await expect(page.locator('.limit-gauge__marker').evaluate((element) => getComputedStyle(element).backgroundColor)).resolves.toBe(colour);
  });

  it('is not drawn while either limit is absent', async () => {
    const page = await openWorkspace({ script: service(snapshotWithLimits(500, null)) });
    await expect(page.locator('.bar-profit').isVisible()).resolves.toBe(true);
    await expect(page.getByRole('meter').count()).resolves.toBe(0);
  });
});
