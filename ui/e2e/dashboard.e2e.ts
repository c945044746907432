import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { accessibilityViolations } from './accessibility';
import { builtPageForTests, type BuiltPageHandle } from './builtPage';
import { addTradingHost, trading, type TradingScript } from './dashboardHost';
import { callsOf, type FakeUser } from './fakeHost';
import { LARGE, minuteCandles, signedInHost, SMALLEST, TRADER, twoBotSnapshot, V2_TRADES, VIEWER } from './dashboardFixtures';
import { saveScreenshot } from './screenshots';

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

async function openDashboard(built: BuiltPageHandle, { user = TRADER, script = service(), context = LARGE, storage = {}, clockAt }: OpenOptions = {}) {
  return built.visit({
    host: signedInHost(user),
    context,
    beforeLoad: async (page) => {
      await addTradingHost(page, script);
      await page.addInitScript((entries: Record<string, string>) => {
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, storage);
      if (clockAt !== undefined) {
        // The page's time then moves only when the test runs the clock. Installed well before the
        // pause, so that a slow machine does not pass the pause's time before it is set.
        await page.clock.install({ time: clockAt - 60_000 });
        await page.clock.pauseAt(clockAt);
      }
    },
  });
}

/**
 * Waits until the elements of `selector` have left or are leaving: the animation library makes a
 * leaving element inert, and its exit does not run to the end while the page clock stands still.
 */
async function waitUntilLeaving(page: Page, selector: string): Promise<void> {
  await page.locator(`${selector}:not([inert])`).waitFor({ state: 'detached' });
}

const built = builtPageForTests();

describe('screens', () => {
  it.each([
    ['1440', LARGE],
    ['920', SMALLEST],
  ])('workspace, menu, editor at %s', async (name, context) => {
    const { page, consoleErrors } = await openDashboard(built, { context });
    await page.locator('.bot-workspace').waitFor();
    await saveScreenshot(page, `dashboard-${name}-workspace`);
    await page.locator('.bot-identity').click();
    await page.locator('.bot-picker__row').first().click();
    await saveScreenshot(page, `dashboard-${name}-menu`);
    await page.getByRole('menuitem', { name: /Edit bot/ }).click();
    await saveScreenshot(page, `dashboard-${name}-editor`);
    expect(consoleErrors).toEqual([]);
  });
});

describe('loading and connection', () => {
  it('shows the loading view with its error card; "Try again" loads once and the workspace replaces it', async () => {
    const { page } = await openDashboard(built, { script: service({ snapshotFailure: 'Could not reach the trading server: connection refused' }) });
    const card = page.locator('.skeleton-error');
    await card.waitFor();
    await expect(page.getByRole('region', { name: 'Loading trading dashboard' }).isVisible()).resolves.toBe(true);
    await expect(card.locator('.skeleton-error__title').textContent()).resolves.toBe('Could not reach the trading server');
    await expect(card.locator('.skeleton-error__text').textContent()).resolves.toBe('Could not reach the trading server: connection refused');
    await saveScreenshot(page, 'dashboard-1440-error-card');

    await trading(page, (state) => {
      state.snapshotFailure = null;
    });
    const before = (await callsOf(page, 'get_trading_snapshot')).length;
    await page.getByRole('button', { name: 'Try again' }).click();
    await page.locator('.bot-workspace').waitFor();
    await expect(callsOf(page, 'get_trading_snapshot')).resolves.toHaveLength(before + 1);
    await expect(card.count()).resolves.toBe(0);
  });

  it('an empty bot list shows the loading view without an error card', async () => {
    const { page } = await openDashboard(built, { script: service({ snapshot: { bots: [] } }) });
    await page.locator('.dashboard-skeleton').waitFor();
    await page.waitForFunction(() => (Reflect.get(window, 'fakeHostRecord') as { calls: { operation: string }[] }).calls.some((call) => call.operation === 'get_trading_snapshot'));
    await saveScreenshot(page, 'dashboard-1440-loading');
    await expect(page.locator('.skeleton-error').count()).resolves.toBe(0);
  });

  it('keeps the data on a failed refresh with the connection notice until the next success', async () => {
    const { page } = await openDashboard(built, { clockAt: Date.parse('2025-03-10T15:00:00Z') });
    await page.clock.runFor(1000);
    await page.locator('.bot-workspace').waitFor();

    await trading(page, (state) => {
      state.snapshotFailure = 'Could not load trading data';
    });
    await page.clock.runFor(30_000);
    const warning = page.locator('.connection-warning');
    await warning.waitFor();
    await expect(warning.textContent()).resolves.toBe('Live refresh failed · retrying automatically');
    await expect(page.locator('.bot-identity__label').textContent()).resolves.toBe('Index futures momentum');
    // Its place at rest, whatever point of its entrance the page clock stopped at.
    const place = await warning.evaluate((element: HTMLElement) => {
      const parent = element.offsetParent!.getBoundingClientRect();
      return { top: parent.top + element.offsetTop, right: window.innerWidth - (parent.left + element.offsetLeft + element.offsetWidth) };
    });
    expect(place).toEqual({ top: 93, right: 34 });

    await trading(page, (state) => {
      state.snapshotFailure = null;
    });
    await page.clock.runFor(30_000);
    await waitUntilLeaving(page, '.connection-warning');
  });
});

describe('the workspace', () => {
  it('shows bot v2 with its figures, trades, chart and footer; timeframe, symbol and trade clicks load candles', async () => {
    const { page } = await openDashboard(built);
    await page.locator('.bot-workspace').waitFor();
    await expect(page.locator('.bot-identity').innerText()).resolves.toContain('Paused');
    await expect(page.locator('.runtime-dot').getAttribute('class')).resolves.toBe('runtime-dot status-paused');
    await expect(page.locator('.stats-strip__value').allInnerTexts()).resolves.toEqual(['+$397.50', '$25,131', '50.0%', '-0.86%']);
    await expect(page.locator('.bar-profit').innerText()).resolves.toMatch(/MAR 10 ET\s+\+\$397\.50/);
    await expect(page.locator('.trade-row').count()).resolves.toBe(4);
    await expect(page.locator('.trade-row').nth(1).getAttribute('title')).resolves.toBe('Take profit hit · Show on chart');
    await expect(page.locator('.trade-row__result').allInnerTexts()).resolves.toEqual(['Open', '+$862.50', 'Open', '-$465.00']);
    await page.locator('.chart-footer').getByText('120 bars · 1m source').waitFor();
    await expect(callsOf(page, 'get_trading_candles')).resolves.toEqual([
      { operation: 'get_trading_candles', args: { botId: 'v2', symbol: 'ES=F', timeframe: '1m', focusTime: null } },
    ]);

    await page.getByRole('radio', { name: '5m', exact: true }).click();
    await page.getByRole('button', { name: 'NQ', exact: true }).click();
    await expect(page.locator('.chart-panel__symbol').textContent()).resolves.toBe('NQ=F');
    // A trade of the other symbol switches back and centres on it.
    await page.locator('.trade-row').first().click();
    await expect(page.locator('.chart-panel__symbol').textContent()).resolves.toBe('ES=F');
    await page.waitForFunction(() => (Reflect.get(window, 'fakeHostRecord') as { calls: { operation: string }[] }).calls.filter((call) => call.operation === 'get_trading_candles').length >= 4);
    const queries = (await callsOf(page, 'get_trading_candles')).map((call) => call.args);
    expect(queries.slice(1)).toEqual([
      { botId: 'v2', symbol: 'ES=F', timeframe: '5m', focusTime: null },
      { botId: 'v2', symbol: 'NQ=F', timeframe: '5m', focusTime: null },
      { botId: 'v2', symbol: 'ES=F', timeframe: '5m', focusTime: Date.parse(V2_TRADES[0]!.time) / 1000 },
    ]);

    await page.getByRole('radio', { name: 'Week' }).click();
    await expect(page.locator('.stats-strip__caption').first().textContent()).resolves.toBe('7-day P&L');
    await expect(page.evaluate(() => localStorage.getItem('quarrow-dashboard-performance-period'))).resolves.toBe('week');
  });

  it('resumes the bot, then reloads the snapshot and shows the new status', async () => {
    const { page } = await openDashboard(built);
    await page.locator('.bot-workspace').waitFor();
    const loadsBefore = (await callsOf(page, 'get_trading_snapshot')).length;
    await page.getByRole('button', { name: 'Resume bot' }).click();
    await page.getByRole('button', { name: 'Pause bot' }).waitFor();
    await expect(callsOf(page, 'set_trading_bot_running')).resolves.toEqual([
      { operation: 'set_trading_bot_running', args: { botId: 'v2', running: true } },
    ]);
    await expect(callsOf(page, 'get_trading_snapshot')).resolves.toHaveLength(loadsBefore + 1);
    await expect(page.locator('.runtime-dot').getAttribute('class')).resolves.toBe('runtime-dot status-live');
  });

  it('shows a refused resume under the run toggle, inside the window, without the connection notice', async () => {
    const refusal = 'Bot v2 cannot resume while its daily loss limit is reached';
    const { page } = await openDashboard(built, { script: service({ runningFailure: refusal }), context: { ...LARGE, reducedMotion: 'reduce' } });
    await page.locator('.bot-workspace').waitFor();
    await page.getByRole('button', { name: 'Resume bot' }).click();
    const note = page.locator('.bot-toggle-error');
    await note.waitFor();
    await expect(note.locator('span').textContent()).resolves.toBe(refusal);
    await expect(page.getByRole('button', { name: 'Resume bot' }).isEnabled()).resolves.toBe(true);
    await expect(page.locator('.connection-warning').count()).resolves.toBe(0);
    const toggleBox = (await page.locator('.bot-toggle').boundingBox())!;
    const noteBox = (await note.boundingBox())!;
    expect(noteBox.y).toBeGreaterThan(toggleBox.y + toggleBox.height);
    expect(noteBox.x + noteBox.width).toBeCloseTo(toggleBox.x + toggleBox.width, 0);
    expect(noteBox.x).toBeGreaterThan(0);
    await saveScreenshot(page, 'dashboard-1440-toggle-refused');

    // The next try clears it, and its success shows the new status.
    await page.getByRole('button', { name: 'Resume bot' }).click();
    await page.getByRole('button', { name: 'Pause bot' }).waitFor();
    await expect(note.count()).resolves.toBe(0);
  });

  it('"View all trades" lists every trade newest first and frames a picked one', async () => {
    const { page } = await openDashboard(built);
    await page.locator('.bot-workspace').waitFor();
    await page.getByRole('button', { name: /View all trades/ }).click();
    const dialog = page.getByRole('dialog', { name: 'All trades' });
    await dialog.waitFor();
    await expect(dialog.locator('.trade-row__reason').allInnerTexts()).resolves.toEqual([
      'Stop loss hit',
      'VWAP rejection',
      'Take profit hit',
      'Opening range breakout',
    ]);
    await dialog.locator('.trade-row').first().click();
    await dialog.waitFor({ state: 'detached' });
    await expect(page.locator('.chart-panel__symbol').textContent()).resolves.toBe('NQ=F');
  });
});

describe('a long trade list', () => {
  // A week of 400 trades for bot v2, newest first, each named by its place in the list.
  const longWeek = () => {
    const snapshot = twoBotSnapshot();
    const v2 = snapshot.bots[1]!;
    const trades = Array.from({ length: 400 }, (_, index) => ({
      ...V2_TRADES[index % 2]!,
      id: 1000 - index,
      time: new Date(Date.parse('2025-03-10T19:00:00Z') - index * 600_000).toISOString(),
      reason: `Trade ${index + 1}`,
    }));
    v2.tradesByPeriod = { day: V2_TRADES, week: trades };
    return snapshot;
  };
  const titles = (page: Page) => page.locator('.trade-list .trade-row').evaluateAll((rows) => rows.map((row) => row.getAttribute('title')));
  const activeTitle = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute('title') ?? null);

  it('renders the rows on screen, scrolls through all of them, and keeps the focused row while scrolled away', async () => {
    const { page } = await openDashboard(built, { script: service({ snapshot: longWeek() }), storage: { 'quarrow-dashboard-performance-period': 'week' } });
    const list = page.locator('.trade-list');
    await list.locator('.trade-row').first().waitFor();
    const rowHeight = await list.locator('.trade-row').first().evaluate((row) => (row as HTMLElement).offsetHeight);
    const box = await list.evaluate((element) => ({ scrollHeight: element.scrollHeight, clientHeight: element.clientHeight }));
    expect(box.scrollHeight).toBeCloseTo(400 * rowHeight, 0);
    const top = await titles(page);
    expect(top[0]).toBe('Trade 1 · Show on chart');
    expect(top.length).toBeLessThan(Math.ceil(box.clientHeight / rowHeight) + 20);

    await list.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await expect.poll(async () => (await titles(page)).at(-1)).toBe('Trade 400 · Show on chart');
    await list.evaluate((element) => element.scrollTo({ top: 0 }));
    await expect.poll(async () => (await titles(page))[0]).toBe('Trade 1 · Show on chart');

    // Tab walks row by row past the rows first rendered.
    await list.locator('.trade-row').first().focus();
    for (let step = 0; step < 40; step += 1) await page.keyboard.press('Tab');
    await expect(activeTitle(page)).resolves.toBe('Trade 41 · Show on chart');
    await page.keyboard.press('Shift+Tab');
    await expect(activeTitle(page)).resolves.toBe('Trade 40 · Show on chart');

    // Scrolled far away, the focused row is still there and still focused; Enter still frames its trade.
    await list.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await expect.poll(async () => (await titles(page)).at(-1)).toBe('Trade 400 · Show on chart');
    await expect(activeTitle(page)).resolves.toBe('Trade 40 · Show on chart');
    await page.keyboard.press('Enter');
    await expect.poll(async () => (await callsOf(page, 'get_trading_candles')).at(-1)?.args).toMatchObject({ focusTime: Date.parse('2025-03-10T19:00:00Z') / 1000 - 39 * 600 });
  });

  it('in the full list, leaves room for every trade once the dialog has come in, and scrolls to the oldest', async () => {
    const { page } = await openDashboard(built, { script: service({ snapshot: longWeek() }), storage: { 'quarrow-dashboard-performance-period': 'week' } });
    await page.getByRole('button', { name: /View all trades/ }).click();
    const list = page.getByRole('dialog', { name: 'All trades' }).locator('.all-trades__list');
    await list.locator('.trade-row').first().waitFor();
    await page.waitForTimeout(800); // the dialog's entrance
    const room = () => list.evaluate((element) => element.scrollHeight / (element.querySelector('.trade-row') as HTMLElement).offsetHeight);
    await expect(room()).resolves.toBeCloseTo(400, 1);
    await list.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await expect.poll(() => list.locator('.trade-row').last().getAttribute('title')).toBe('Trade 400 · Show on chart');
  });
});

describe('the rail and menus', () => {
  it('switches sections, toggles the bot menu and closes menus on a press outside', async () => {
    const { page } = await openDashboard(built);
    await page.locator('.bot-workspace').waitFor();
    const menu = page.locator('.bot-picker-cluster');

    await page.getByRole('button', { name: 'Day trading bots' }).click();
    await menu.waitFor();
    await page.getByRole('button', { name: 'Day trading bots' }).click();
    await menu.waitFor({ state: 'detached' });
    await page.locator('.bot-identity').click();
    await menu.waitFor();
    await page.locator('.stats-strip').click();
    await menu.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Open profile menu' }).click();
    await page.getByText('ada@example.com').waitFor();
    await page.locator('.stats-strip').click();
    await page.getByText('ada@example.com').waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Kalshi bot' }).click();
    await page.getByRole('heading', { name: 'Kalshi' }).waitFor();
    await expect(page.getByText('Coming soon').isVisible()).resolves.toBe(true);
    await expect(page.locator('.rail-item.active').getAttribute('aria-label')).resolves.toBe('Kalshi bot');
    await saveScreenshot(page, 'dashboard-1440-kalshi');
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('heading', { name: 'Settings' }).waitFor();
    await page.getByRole('button', { name: 'Day trading bots' }).click();
    await page.locator('.bot-workspace').waitFor();
    await expect(menu.count()).resolves.toBe(0);
  });

  it('closes either menu with Escape and gives the focus back to what opened it', async () => {
    const { page } = await openDashboard(built);
    await page.locator('.bot-workspace').waitFor();
    const menu = page.locator('.bot-picker-cluster');
    const focused = () => page.evaluate(() => document.activeElement?.className ?? null);

    await page.locator('.bot-identity').click();
    await menu.waitFor();
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    await expect(focused()).resolves.toBe('bot-identity');

    await page.getByRole('button', { name: 'Open profile menu' }).click();
    await page.getByText('ada@example.com').waitFor();
    await page.keyboard.press('Escape');
    await page.getByText('ada@example.com').waitFor({ state: 'detached' });
    await expect(focused()).resolves.toBe('profile-avatar');
  });

  it('keeps the action menu of the lowest bot inside the smallest window', async () => {
    const snapshot = twoBotSnapshot();
    const model = snapshot.bots[1]!;
    const bots = Array.from({ length: 14 }, (_, index) => ({ ...model, id: `b${index}`, name: `Bot ${index + 1}` }));
    const { page } = await openDashboard(built, { script: service({ snapshot: { ...snapshot, bots } }), context: { ...SMALLEST, reducedMotion: 'reduce' } });
    await page.locator('.bot-workspace').waitFor();
    await page.locator('.bot-identity').click();
    const picker = page.locator('.bot-picker');
    await picker.evaluate((list) => list.scrollTo({ top: list.scrollHeight }));
    await page.locator('.bot-picker__row', { hasText: 'Bot 14' }).click();
    const menu = page.locator('.bot-action-menu');
    await menu.waitFor();
    await page.waitForTimeout(300);
    const box = (await menu.boundingBox())!;
    const row = (await page.locator('.bot-picker__row', { hasText: 'Bot 14' }).boundingBox())!;
    expect(box.y + box.height).toBeLessThanOrEqual(SMALLEST.viewport.height - 8 + 0.5);
    expect(box.y).toBeLessThan(row.y + row.height);
    await saveScreenshot(page, 'dashboard-920-action-menu-low');
    // A row with room below keeps its menu level with it.
    await picker.evaluate((list) => list.scrollTo({ top: 0 }));
    await page.locator('.bot-picker__row', { hasText: 'Bot 1' }).first().click();
    await page.waitForTimeout(300);
    const first = (await page.locator('.bot-picker__row').first().boundingBox())!;
    const level = (await menu.boundingBox())!.y - first.y;
    expect(Math.abs(level)).toBeLessThanOrEqual(1);
  });

  it('cuts a long name and e-mail in the profile menu with an ellipsis', async () => {
    const user = { ...TRADER, displayName: 'Maximiliana Wolfeschlegelsteinhausen Bergerdorff', email: 'maximiliana.wolfeschlegelsteinhausen@bergerdorff-example.com' };
    const { page } = await openDashboard(built, { user, context: { ...LARGE, reducedMotion: 'reduce' } });
    await page.locator('.bot-workspace').waitFor();
    await page.getByRole('button', { name: 'Open profile menu' }).click();
    const popover = page.locator('.profile-popover');
    await popover.waitFor();
    await page.waitForTimeout(300);
    const cut = await popover.evaluate((element) =>
      ['.profile-popover__name', '.profile-popover__email'].map((selector) => {
        const text = element.querySelector<HTMLElement>(selector)!;
        const style = getComputedStyle(text);
        return {
          oneLine: text.offsetHeight < 1.8 * parseFloat(style.fontSize),
          cut: text.scrollWidth > text.clientWidth,
          ellipsis: style.textOverflow === 'ellipsis',
          inside: text.getBoundingClientRect().right <= element.getBoundingClientRect().right,
          title: text.title,
        };
      }),
    );
    expect(cut).toEqual([
      { oneLine: true, cut: true, ellipsis: true, inside: true, title: user.displayName },
      { oneLine: true, cut: true, ellipsis: true, inside: true, title: user.email },
    ]);
    await expect(popover.evaluate((element) => element.getBoundingClientRect().width)).resolves.toBe(190);
    await saveScreenshot(page, 'dashboard-1440-profile-long');
  });

  it('saves settings from the editor: local checks send nothing, a refusal stays in the editor, a success closes it', async () => {
    const { page } = await openDashboard(built, { script: service({ settingsFailure: 'Max daily loss cannot exceed capital' }) });
    await page.locator('.bot-workspace').waitFor();
    await page.locator('.bot-identity').click();
    await page.locator('.bot-picker__row', { hasText: 'Momentum v2' }).click();
    await page.getByRole('menuitem', { name: /Edit bot/ }).click();
    const editor = page.getByRole('dialog', { name: 'Momentum v2' });
    await editor.waitFor();
    await expect(editor.getByLabel('Capital').inputValue()).resolves.toBe('25000');

    await editor.getByLabel('Capital').fill('50');
    await editor.getByRole('button', { name: 'Save changes' }).click();
    await expect(editor.locator('.bot-editor-error').textContent()).resolves.toBe('Capital must be between $100 and $10,000,000.');
    await expect(callsOf(page, 'set_trading_bot_settings')).resolves.toEqual([]);

    await editor.getByLabel('Capital').fill('2000');
    await editor.getByLabel('Position risk multiplier').fill('1.7');
    await expect(editor.locator('.risk-box__value').textContent()).resolves.toBe('High risk · 1.7×');
    await editor.getByLabel('Capital').press('Enter');
    await expect(editor.locator('.bot-editor-error').textContent()).resolves.toBe('Max daily loss cannot exceed capital');
    await expect(editor.getByRole('button', { name: 'Save changes' }).isEnabled()).resolves.toBe(true);
    await saveScreenshot(page, 'dashboard-1440-editor-refused');

    await editor.getByRole('button', { name: 'Save changes' }).click();
    await editor.waitFor({ state: 'detached' });
    await expect(callsOf(page, 'set_trading_bot_settings').then((calls) => calls.map((call) => call.args))).resolves.toEqual([
      { botId: 'v2', capital: 2000, maxDailyLoss: 500, maxDailyWin: null, riskMultiplier: 1.7 },
      { botId: 'v2', capital: 2000, maxDailyLoss: 500, maxDailyWin: null, riskMultiplier: 1.7 },
    ]);
    // Opened again, the editor starts from the saved settings.
    await page.locator('.bot-identity').click();
    await page.locator('.bot-picker__row', { hasText: 'Momentum v2' }).click();
    await page.getByRole('menuitem', { name: /Edit bot/ }).click();
    await expect(page.getByRole('dialog').getByLabel('Capital').inputValue()).resolves.toBe('2000');
  });

  it('reads the money fields as typed: a mistyped limit is refused, grouped thousands are sent as the number', async () => {
    const { page } = await openDashboard(built);
    await page.locator('.bot-workspace').waitFor();
    await page.locator('.bot-identity').click();
    await page.locator('.bot-picker__row', { hasText: 'Momentum v2' }).click();
    await page.getByRole('menuitem', { name: /Edit bot/ }).click();
    const editor = page.getByRole('dialog', { name: 'Momentum v2' });
    const loss = editor.getByLabel('Max loss / day');
    for (const typed of ['1e', '2-5', '5.000,50']) {
      await loss.fill('');
      await loss.pressSequentially(typed);
      await editor.getByRole('button', { name: 'Save changes' }).click();
      await expect(editor.locator('.bot-editor-error').textContent()).resolves.toBe('Daily limits must be blank or between $1 and $1,000,000.');
      await expect(loss.inputValue()).resolves.toBe(typed);
    }
    await expect(callsOf(page, 'set_trading_bot_settings')).resolves.toEqual([]);

    await loss.fill('');
    await loss.pressSequentially('5,000');
    await editor.getByLabel('Max win / day').pressSequentially('1 250.50');
    await loss.press('Enter');
    await editor.waitFor({ state: 'detached' });
    await expect(callsOf(page, 'set_trading_bot_settings').then((calls) => calls.map((call) => call.args))).resolves.toEqual([
      { botId: 'v2', capital: 25000, maxDailyLoss: 5000, maxDailyWin: 1250.5, riskMultiplier: 1 },
    ]);
  });

  it('a viewer sees "View only" and a disabled "Edit bot", switches alerts, and sends nothing', async () => {
    const { page } = await openDashboard(built, { user: VIEWER });
    await page.locator('.bot-workspace').waitFor();
    const toggle = page.locator('.bot-toggle');
    await expect(toggle.textContent()).resolves.toBe('View only');
    await expect(toggle.isDisabled()).resolves.toBe(true);
    await expect(toggle.getAttribute('class')).resolves.toBe('bot-toggle bot-toggle--resume');
    await page.locator('.bot-identity').click();
    await page.locator('.bot-picker__row').first().click();
    const edit = page.getByRole('menuitem', { name: /Edit bot/ });
    await expect(edit.textContent()).resolves.toContain('View-only account');
    await expect(edit.isDisabled()).resolves.toBe(true);
    await page.getByRole('menuitemcheckbox', { name: /Signals/ }).click();
    await expect(page.getByRole('menuitemcheckbox', { name: /Signals/ }).getAttribute('aria-checked')).resolves.toBe('true');
    const sent = (await (await import('./fakeHost')).hostRecord(page)).calls.map((call) => call.operation);
    expect(sent.filter((operation) => operation.startsWith('set_'))).toEqual([]);
  });
});

describe('signal notices', () => {
  it('alerts a new signal after the learning poll and removes its notice after 9 s', async () => {
    const now = Date.parse('2025-03-10T15:00:00Z');
    const old = { id: 'old', botId: 'v2', botName: 'Momentum v2', side: 'BUY', symbol: 'ES=F', price: 5712.25, quantity: 1, stopLoss: null, takeProfit: null, time: new Date(now - 60_000).toISOString() };
    const { page } = await openDashboard(built, { clockAt: now, script: service({ signals: [old] }) });
    await page.clock.runFor(1000);
    await page.locator('.bot-workspace').waitFor();
    await page.locator('.bot-identity').click();
    await page.locator('.bot-picker__row', { hasText: 'Momentum v2' }).click();
    await page.getByRole('menuitemcheckbox', { name: /Signals/ }).click();
    await page.clock.runFor(3000);
    await expect(page.locator('.signal-toast').count()).resolves.toBe(0);

    await trading(page, (state) => {
      state.signals.unshift({ ...state.signals[0], id: 'new', side: 'SELL', quantity: 2, stopLoss: 5720, takeProfit: 5690.5, time: new Date(Date.now()).toISOString() });
    });
    await page.clock.runFor(3000);
    const toast = page.locator('.signal-toast');
    await toast.waitFor();
    await expect(toast.getAttribute('class')).resolves.toBe('signal-toast signal-toast--sell');
    await expect(toast.innerText()).resolves.toMatch(/Momentum v2 signal · 2 units\s+SELL ES=F\s+Entry 5,712\.25 · SL 5,720 · TP 5,690\.5/);
    // The entrance runs on the page clock.
    await page.clock.runFor(400);
    await saveScreenshot(page, 'dashboard-1440-notice');
    await page.clock.runFor(8100);
    await expect(page.locator('.signal-toast:not([inert])').count()).resolves.toBe(1);
    await page.clock.runFor(1000);
    await waitUntilLeaving(page, '.signal-toast');
    await expect(page.evaluate(() => localStorage.getItem('quarrow-signals-enabled-bots'))).resolves.toBe('["v2"]');
  });
});

describe('text size', () => {
  /** The font size of every element that holds its own text, in document order. */
  function textSizes(page: Page): Promise<Array<{ text: string; size: number }>> {
    return page.evaluate(() =>
      [...document.querySelectorAll('.dashboard-shell *')]
        .filter((element) => [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent!.trim() !== ''))
        .filter((element) => !element.closest('.market-chart') && !element.closest('.profile-avatar'))
        .map((element) => ({ text: element.textContent!.trim().slice(0, 20), size: parseFloat(getComputedStyle(element).fontSize) })),
    );
  }

  it('"large" sets every dashboard text two pixels above "small"', async () => {
    const small = await openDashboard(built, { storage: { 'quarrow-dashboard-text-size': 'small' }, context: { ...LARGE, reducedMotion: 'reduce' } });
    await small.page.locator('.bot-workspace').waitFor();
    await small.page.waitForTimeout(600);
    const smallSizes = await textSizes(small.page);
    const large = await openDashboard(built, { storage: { 'quarrow-dashboard-text-size': 'large' }, context: { ...LARGE, reducedMotion: 'reduce' } });
    await large.page.locator('.bot-workspace').waitFor();
    await large.page.waitForTimeout(600);
    const largeSizes = await textSizes(large.page);

    expect(smallSizes.length).toBeGreaterThan(30);
    expect(largeSizes.map((entry) => entry.text)).toEqual(smallSizes.map((entry) => entry.text));
    expect(largeSizes.map((entry, index) => ({ text: entry.text, grew: entry.size - smallSizes[index]!.size }))).toEqual(
      smallSizes.map((entry) => ({ text: entry.text, grew: 2 })),
    );
    await expect(large.page.locator('.stats-strip__value').first().evaluate((element) => getComputedStyle(element).fontSize)).resolves.toBe('20px');
  });
});

describe('accessibility', () => {
  it('the workspace with the bot menu open', async () => {
    const { page } = await openDashboard(built, { context: { ...LARGE, reducedMotion: 'reduce' } });
    await page.locator('.bot-workspace').waitFor();
    await page.locator('.bot-identity').click();
    await page.locator('.bot-picker__row').first().click();
    await page.waitForTimeout(600);
    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });
});
