import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { accessibilityViolations, keyboardWalk } from './accessibility';
import { builtPageForTests } from './builtPage';
import { minuteCandles, twoBotSnapshot, V2_TRADES } from './dashboardFixtures';
import { addTradingHost, trading, type TradingScript } from './dashboardHost';
import { emitHostEvent, type FakeHostScript, type FakeUser } from './fakeHost';
import { addSettingsHost, type SettingsScript } from './settingsHost';

const ADA: FakeUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada Lovelace', role: 'admin' };
const GRACE: FakeUser = { id: 'u-2', email: 'grace@example.com', displayName: 'Grace Hopper', role: 'trader' };
const NEWER = { version: '0.2.9', currentVersion: '0.2.8', date: '2026-12-01T00:00:00Z', notes: 'Faster charts', installer: 'self' as const };
const DESKTOP = { viewport: { width: 1440, height: 900 }, reducedMotion: 'reduce' as const };

function hostWith(script: Partial<FakeHostScript>): FakeHostScript {
  return {
    restore: [{ value: null }],
    window: { x: 765, y: 375, width: 390, height: 330 },
    monitor: { scaleFactor: 1, workArea: { position: { x: 0, y: 32 }, size: { width: 1920, height: 1048 } } },
    ...script,
  };
}

/** Lets entrances and fades end, so that colours are checked as they are finally drawn. */
function settled(page: Page): Promise<void> {
  return page.waitForTimeout(900);
}

interface DashboardOptions {
  user?: FakeUser;
  trading?: Partial<TradingScript>;
  updates?: Partial<SettingsScript>;
  storage?: Record<string, string>;
}

/** The signed-in dashboard on the scripted trading service and updater, at 1440 × 900. */
async function openDashboard({ user = ADA, trading: tradingChange = {}, updates = {}, storage = {} }: DashboardOptions = {}) {
  return built.visit({
    host: hostWith({
      restore: [{ value: user }],
      window: { x: 0, y: 0, width: 1440, height: 900 },
      monitor: { scaleFactor: 1, workArea: { position: { x: 0, y: 0 }, size: { width: 1440, height: 900 } } },
    }),
    context: DESKTOP,
    beforeLoad: async (page) => {
      await addTradingHost(page, {
        snapshot: twoBotSnapshot(),
        snapshotFailure: null,
        candles: { 'ES=F': minuteCandles('ES=F', 90, 5710), 'NQ=F': minuteCandles('NQ=F', 90, 20100), 'CL=F': minuteCandles('CL=F', 90, 68) },
        chartTrades: V2_TRADES,
        signals: [],
        settingsFailure: null,
        ...tradingChange,
      });
      await addSettingsHost(page, { check: { value: null }, invites: [{ failure: 'Nothing scripted' }], ...updates });
      await page.addInitScript((entries: Record<string, string>) => {
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, storage);
    },
  });
}

async function openSettings(options: DashboardOptions): Promise<Page> {
  const { page } = await openDashboard(options);
  await page.locator('.bot-workspace').waitFor();
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
  return page;
}

const built = builtPageForTests();

describe('accessibility', () => {
  it('the sign-in card in both modes, with an error line and with the password notice', async () => {
    const { page } = await built.visit({ host: hostWith({ login: { failure: 'Invalid email or password' } }) });
    await page.getByRole('heading', { name: 'Login to your account' }).waitFor();
    await settled(page);
    await expect(accessibilityViolations(page)).resolves.toEqual([]);

    await page.getByLabel('Email').fill('ada@example.com');
    await page.getByLabel('Password').fill('not the password');
    await page.getByLabel('Password').press('Enter');
    await page.locator('.form-error').waitFor();
    await settled(page);
    await expect(accessibilityViolations(page)).resolves.toEqual([]);

    await page.getByRole('button', { name: 'Create an account' }).click();
    await page.getByLabel('Password').fill('short');
    await page.getByLabel('Password').press('Enter');
    await page.locator('.login-form__notice').waitFor();
    await settled(page);
    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });

  it('the dashboard without trading data, with its profile menu open', async () => {
    const { page } = await built.visit({ host: hostWith({ restore: [{ value: ADA }] }) });
    await page.locator('.skeleton-error').waitFor();
    await page.getByRole('button', { name: 'Open profile menu' }).click();
    await page.getByText('Ada Lovelace').waitFor();
    await settled(page);

    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });

  it('the error panel that stands in for a view', async () => {
    const { page } = await built.visit({ host: hostWith({ restore: [{ value: { ...ADA, displayName: { first: 'Ada' } } }] }) });
    await page.locator('.view-error').waitFor();
    await settled(page);

    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });

  it('the restoring view while the server is away', async () => {
    const away = { failure: { message: 'Could not reach the Quarrow authentication server', retryable: true } };
    const { page } = await built.visit({ host: hostWith({ restore: [away] }), context: { reducedMotion: 'reduce' } });
    await page.getByRole('status').waitFor();
    await settled(page);

    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });

  it('the loading view while the bot list is empty', async () => {
    const { page } = await openDashboard({ trading: { snapshot: { bots: [] } } });
    await page.getByRole('region', { name: 'Loading trading dashboard' }).waitFor();
    await settled(page);

    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });

  it('the workspace on every timeframe', async () => {
    const { page } = await openDashboard();
    await page.locator('.bot-workspace').waitFor();
    for (const timeframe of ['1m', '5m', '15m', '1H', '1D']) {
      await page.getByRole('radio', { name: timeframe, exact: true }).click();
      await settled(page);
      await expect(accessibilityViolations(page), timeframe).resolves.toEqual([]);
    }
  });

  it('the bot editor with a refusal from the service', async () => {
    const { page } = await openDashboard({ trading: { settingsFailure: 'Settings are locked' } });
    await page.locator('.bot-workspace').waitFor();
    await page.locator('.bot-identity').click();
    await page.locator('.bot-picker__row.active').click();
    await page.getByRole('menuitem', { name: /Edit bot/ }).click();
    await page.getByRole('button', { name: 'Save changes' }).click();
    await page.locator('.bot-editor-error').waitFor();
    await settled(page);

    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });

  it('a signal notice', async () => {
    const { page } = await openDashboard({ storage: { 'quarrow-signals-enabled-bots': '["v2"]' } });
    await page.locator('.bot-workspace').waitFor();
    await page.waitForFunction(() =>
      (Reflect.get(window, 'fakeHostRecord') as { calls: { operation: string }[] }).calls.some((call) => call.operation === 'get_trading_signals'),
    );
    await trading(page, (state) => {
      state.signals.push({ id: 'new', botId: 'v2', botName: 'Momentum v2', side: 'SELL', symbol: 'ES=F', price: 5712.25, quantity: 2, stopLoss: 5720, takeProfit: 5690.5, time: new Date().toISOString() });
    });
    await page.locator('.signal-toast').waitFor();
    await settled(page);

    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });

  it('the section placeholder', async () => {
    const { page } = await openDashboard();
    await page.locator('.bot-workspace').waitFor();
    await page.getByRole('button', { name: 'Kalshi bot' }).click();
    await settled(page);

    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });

  it.each<[string, Partial<SettingsScript>, string]>([
    ['up to date', { check: { value: null } }, 'Version 0.2.8 is up to date'],
    ['a release found', { check: { value: NEWER } }, 'Version 0.2.9 is available'],
    ['a failed check', { check: { failure: 'Feed unreachable' } }, 'Could not check for updates'],
  ])("a trader's settings screen with %s", async (_case, updates, status) => {
    const page = await openSettings({ user: GRACE, updates });
    await page.getByText(status).waitFor();
    await settled(page);

    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });

  it('the settings screen while a release downloads and installs', async () => {
    const page = await openSettings({ updates: { check: { value: NEWER } }, storage: { 'quarrow-auto-update-enabled': 'true' } });
    await page.getByText('Downloading Quarrow 0.2.9').waitFor();
    await emitHostEvent(page, 'updater:progress', { kind: 'started', contentLength: 2000 });
    await emitHostEvent(page, 'updater:progress', { kind: 'chunk', chunkLength: 1000 });
    await page.waitForFunction(() => document.querySelector('[role=progressbar]')?.getAttribute('aria-valuenow') === '50');
    await settled(page);
    await expect(accessibilityViolations(page)).resolves.toEqual([]);

    await emitHostEvent(page, 'updater:progress', { kind: 'finished' });
    await page.getByText('Installing Quarrow 0.2.9…').waitFor();
    await settled(page);
    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });
});

describe('keyboard', () => {
  it('reaches every control of the sign-in card in order, each with a visible focus', async () => {
    const { page } = await built.visit({ host: hostWith({}) });
    await page.getByRole('heading', { name: 'Login to your account' }).waitFor();

    await expect(page.getByLabel('Email').evaluate((field) => field === document.activeElement)).resolves.toBe(true);

    const walk = await keyboardWalk(page, 8);

    expect(walk.filter((stop) => !stop.focusVisible)).toEqual([]);
    expect(walk.map((stop) => stop.control)).toEqual([
      'textbox "Password"',
      'button "Login"',
      'button "Create an account"',
      'button "Minimize window"',
      'button "Maximize window"',
      'button "Close window"',
      'textbox "Email"',
    ]);
  });

  it('reaches the rail, the workspace and the profile menu, each with a visible focus', async () => {
    const { page } = await openDashboard();
    await page.locator('.bot-workspace').waitFor();
    await settled(page);

    const walk = await keyboardWalk(page, 25);

    expect(walk.filter((stop) => !stop.focusVisible)).toEqual([]);
    expect(walk.map((stop) => stop.control)).toEqual([
      'button "Minimize window"',
      'button "Maximize window"',
      'button "Close window"',
      'button "Day trading bots"',
      'button "Kalshi bot"',
      'button "Settings"',
      'button "Paused Index futures momentum"',
      'radio "Day" [checked]',
      'radio "Week"',
      'button "Resume bot"',
      'button "ES" [pressed]',
      'button "NQ"',
      'radio "1m" [checked]',
      'radio "5m"',
      'radio "15m"',
      'radio "1H"',
      'radio "1D"',
      'button "Reset"',
      'button "ES=F 09:42 ET Buy 5,712.25 Open"',
      'button "ES=F 10:11 ET Sell 5,729.5 +$862.50"',
      'button "NQ=F 10:33 ET Sell 20,110.75 Open"',
      'button "NQ=F 10:50 ET Buy 20,134 -$465.00"',
      'button "View all trades"',
      'button "Open profile menu"',
    ]);
  });

  it('switches the timeframe and reaches the bot editor through the bot menu with keys alone', async () => {
    const { page } = await openDashboard();
    await page.locator('.bot-workspace').waitFor();

    await page.getByRole('radio', { name: '15m', exact: true }).focus();
    await page.keyboard.press('Enter');
    await expect(page.getByRole('radio', { name: '15m', exact: true }).getAttribute('aria-checked')).resolves.toBe('true');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    await expect(page.getByRole('radio', { name: '1H', exact: true }).getAttribute('aria-checked')).resolves.toBe('true');

    await page.locator('.bot-identity').focus();
    await page.keyboard.press('Enter');
    await page.locator('.bot-picker__row').first().waitFor();
    await expect(page.locator('.bot-picker__row.active').evaluate((row) => row === document.activeElement)).resolves.toBe(true);
    await page.keyboard.press('Enter');
    await page.getByRole('menu').waitFor();
    await expect(keyboardWalk(page, 1)).resolves.toEqual([{ control: 'menuitem "Edit bot Capital, limits and risk"', focusVisible: true }]);
    await page.getByRole('menuitem', { name: /Edit bot/ }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('dialog').waitFor();
  });
});
