import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { accessibilityViolations } from './accessibility';
import { builtPageForTests, type BuiltPageHandle } from './builtPage';
import { LARGE, minuteCandles, signedInHost, twoBotSnapshot, V2_TRADES } from './dashboardFixtures';
import { addTradingHost } from './dashboardHost';
import { callsOf, emitHostEvent, type FakeUser } from './fakeHost';
import { addSettingsHost, settleInstall, type SettingsScript } from './settingsHost';
import { saveScreenshot } from './screenshots';

const ADMIN: FakeUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada Lovelace', role: 'admin' };
const TRADER: FakeUser = { id: 'u-2', email: 'grace@example.com', displayName: 'Grace Hopper', role: 'trader' };
const NEWER = { version: '0.2.9', currentVersion: '0.2.8', date: '2026-12-01T00:00:00Z', notes: 'Faster charts', installer: 'self' as const };

interface OpenOptions {
  user?: FakeUser;
  settings?: Partial<SettingsScript>;
  storage?: Record<string, string>;
}

/** Signs in `user` on the scripted host and opens the settings screen from the rail. */
async function openSettings(built: BuiltPageHandle, { user = ADMIN, settings = {}, storage = {} }: OpenOptions = {}) {
  const visit = await built.visit({
    host: signedInHost(user),
    context: LARGE,
    beforeLoad: async (page) => {
      await addTradingHost(page, {
        snapshot: twoBotSnapshot(),
        snapshotFailure: null,
        candles: { 'ES=F': minuteCandles('ES=F', 60, 5710) },
        chartTrades: V2_TRADES,
        signals: [],
        settingsFailure: null,
      });
      await addSettingsHost(page, { check: { value: null }, invites: [{ failure: 'Nothing scripted' }], ...settings });
      await page.addInitScript((entries: Record<string, string>) => {
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, storage);
    },
  });
  await visit.page.locator('.bot-workspace').waitFor();
  await visit.page.getByRole('button', { name: 'Settings' }).click();
  await visit.page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
  return visit;
}

/** Lets entrances and rolling numbers end, so that what is checked is what stays on screen. */
function settledLook(page: Page): Promise<void> {
  return page.waitForTimeout(900);
}

const built = builtPageForTests();

describe('the settings screen', () => {
  it('opens from the rail with the day summary over both bots, and follows the chosen period', async () => {
    const { page, consoleErrors } = await openSettings(built);
    await expect(page.getByRole('button', { name: 'Settings' }).getAttribute('class')).resolves.toContain('active');
    await settledLook(page);
    await expect(page.locator('.portfolio-figure__value').allInnerTexts()).resolves.toEqual(['+$277.00', '42.9%', 'Momentum v2', 'Mean Revert']);
    await expect(page.locator('.portfolio-figure__note').allInnerTexts()).resolves.toEqual([
      '7 closed trades',
      'Weighted across all bots',
      '+$397.50',
      '-$120.50',
    ]);
    await saveScreenshot(page, 'settings-1440', { settleMs: 0 });

    await page.getByRole('radio', { name: 'Week' }).click();
    await page.getByText('Last 7 days').waitFor();
    await expect(page.locator('.portfolio-figure__note').first().innerText()).resolves.toBe('43 closed trades');
    await expect(page.evaluate(() => localStorage.getItem('quarrow-settings-analytics-period'))).resolves.toBe('week');
    expect(consoleErrors).toEqual([]);
  });

  it('applies the text size to the whole dashboard at once and keeps it', async () => {
    const { page } = await openSettings(built);
    const caption = page.locator('.portfolio-figure__caption').first();
    await expect(caption.evaluate((element) => getComputedStyle(element).fontSize)).resolves.toBe('10px');

    await page.getByRole('radio', { name: 'L', exact: true }).click();
    await expect(caption.evaluate((element) => getComputedStyle(element).fontSize)).resolves.toBe('11px');
    await expect(page.locator('.portfolio-figure__value').first().evaluate((element) => getComputedStyle(element).fontSize)).resolves.toBe('20px');
    await expect(page.locator('.dashboard-shell').evaluate((element: HTMLElement) => element.style.getPropertyValue('--dashboard-font-adjust'))).resolves.toBe('2px');
    await expect(page.evaluate(() => localStorage.getItem('quarrow-dashboard-text-size'))).resolves.toBe('large');
  });

  it('saves the profile on this device, with the new initials in the profile menu at once, and the chart preset', async () => {
    const { page } = await openSettings(built);
    await page.getByLabel('Username').fill('  Ada   King ');
    await page.getByRole('button', { name: 'Save changes' }).click();
    await page.getByRole('button', { name: 'Applied' }).waitFor();
    await expect(page.getByLabel('Username').inputValue()).resolves.toBe('Ada King');
    await expect(page.getByRole('button', { name: 'Open profile menu' }).getAttribute('data-initials')).resolves.toBe('AK');
    await expect(page.evaluate(() => JSON.parse(localStorage.getItem('quarrow-dashboard-profile-u-1') ?? 'null'))).resolves.toEqual({
      displayName: 'Ada King',
      description: 'Building automated trading systems.',
    });

    await page.getByRole('radio', { name: 'Minimal' }).click();
    await expect(page.getByRole('radio', { name: 'Minimal' }).getAttribute('aria-checked')).resolves.toBe('true');
    await page.getByRole('button', { name: 'Grid', exact: true }).click();
    await expect(page.getByRole('radiogroup', { name: 'Chart detail preset' }).locator('[aria-checked=true]').count()).resolves.toBe(0);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quarrow-chart-preferences') ?? 'null') as Record<string, unknown>);
    expect(stored).toMatchObject({ showGrid: true, showOhlc: false, showMarkers: false, upColor: '#39c883' });
  });
});

describe('app updates', () => {
  it('installs a found release on "Update" with its progress, then restarts', async () => {
    const { page } = await openSettings(built, { settings: { check: { value: NEWER } } });
    const block = page.locator('.update-settings');
    await block.getByText('Version 0.2.9 is available').waitFor();
    await expect(block.locator('.update-settings__version').textContent()).resolves.toBe('v0.2.8');
    await expect(callsOf(page, 'updater:check')).resolves.toEqual([{ operation: 'updater:check', args: { timeout: 15_000 } }]);

    await block.getByRole('button', { name: 'Update' }).click();
    await block.getByText('Downloading Quarrow 0.2.9').waitFor();
    await expect(block.getByRole('switch').isDisabled()).resolves.toBe(true);
    await expect(emitHostEvent(page, 'updater:progress', { kind: 'started', contentLength: 2000 })).resolves.toBe(1);
    await emitHostEvent(page, 'updater:progress', { kind: 'chunk', chunkLength: 1000 });
    await page.waitForFunction(() => document.querySelector('[role=progressbar]')?.getAttribute('aria-valuenow') === '50');
    await emitHostEvent(page, 'updater:progress', { kind: 'finished' });
    await block.getByText('Installing Quarrow 0.2.9…').waitFor();
    await expect(callsOf(page, 'process:restart')).resolves.toEqual([]);

    await expect(settleInstall(page, null)).resolves.toBe(true);
    await page.waitForFunction(() =>
      (Reflect.get(window, 'fakeHostRecord') as { calls: { operation: string }[] }).calls.some((call) => call.operation === 'process:restart'),
    );
    await expect(callsOf(page, 'updater:download_and_install')).resolves.toEqual([
      { operation: 'updater:download_and_install', args: { version: '0.2.9' } },
    ]);
  });

  it('"Cancel" beside the progress stops the download and offers the release again', async () => {
    const { page } = await openSettings(built, { settings: { check: { value: NEWER } } });
    const block = page.locator('.update-settings');
    await block.getByRole('button', { name: 'Update' }).click();
    await block.getByText('Downloading Quarrow 0.2.9').waitFor();
    await emitHostEvent(page, 'updater:progress', { kind: 'started', contentLength: 2000 });
    await emitHostEvent(page, 'updater:progress', { kind: 'chunk', chunkLength: 500 });
    await page.waitForFunction(() => document.querySelector('[role=progressbar]')?.getAttribute('aria-valuenow') === '25');

    await block.getByRole('button', { name: 'Cancel' }).click();
    await block.getByText('Version 0.2.9 is available').waitFor();
    await expect(block.locator('[role=progressbar]').count()).resolves.toBe(0);
    await expect(block.getByRole('switch').isDisabled()).resolves.toBe(false);
    await expect(callsOf(page, 'updater:cancel')).resolves.toHaveLength(1);
    await block.getByRole('button', { name: 'Update' }).click();
    await block.getByText('Downloading Quarrow 0.2.9').waitFor();
    await expect(callsOf(page, 'updater:download_and_install')).resolves.toHaveLength(2);
  });

  it('offers "Retry update" after a failed installation, and installs at start when auto update is on', async () => {
    const { page } = await openSettings(built, {
      settings: { check: { value: NEWER } },
      storage: { 'quarrow-auto-update-enabled': 'true' },
    });
    const block = page.locator('.update-settings');
    await block.getByText('Downloading Quarrow 0.2.9').waitFor();
    await expect(block.getByRole('switch').getAttribute('aria-checked')).resolves.toBe('true');

    await settleInstall(page, 'Signature check failed');
    await block.getByText('The update could not be installed').waitFor();
    await block.getByRole('button', { name: 'Retry update' }).click();
    await block.getByText('Downloading Quarrow 0.2.9').waitFor();
    await expect(callsOf(page, 'updater:download_and_install')).resolves.toHaveLength(2);
  });
});

describe('friend access', () => {
  it('creates a one-time code for an administrator and shows a refusal under it', async () => {
    const { page } = await openSettings(built, {
      settings: { invites: [{ value: { code: 'QRW-7F3K-92XD', role: 'viewer', expiresAt: 1_767_225_600 } }, { failure: 'Invitation limit reached' }] },
    });
    await page.getByRole('button', { name: 'Create invite' }).click();
    const code = page.locator('.invite-code');
    await expect(code.textContent()).resolves.toBe('QRW-7F3K-92XD');
    await expect(callsOf(page, 'create_account_invite')).resolves.toEqual([{ operation: 'create_account_invite', args: { role: 'viewer' } }]);

    await code.click();
    await expect(page.evaluate(() => window.getSelection()?.toString())).resolves.toBe('QRW-7F3K-92XD');

    await page.getByRole('button', { name: 'Create invite' }).click();
    await expect(page.locator('.invite-error').textContent()).resolves.toBe('Invitation limit reached');
    await expect(code.textContent()).resolves.toBe('QRW-7F3K-92XD');
    await page.locator('.settings-view').evaluate((view) => view.scrollTo(0, view.scrollHeight));
    await settledLook(page);
    await saveScreenshot(page, 'settings-1440-invite', { settleMs: 0 });
  });

  it('is absent for a trader', async () => {
    const { page } = await openSettings(built, { user: TRADER });
    await page.locator('.update-settings').waitFor();
    await expect(page.getByText('Friend access').count()).resolves.toBe(0);
    await expect(page.getByRole('button', { name: 'Create invite' }).count()).resolves.toBe(0);
  });
});

describe('accessibility', () => {
  it('the settings screen of an administrator, with a release found and a code shown', async () => {
    const { page } = await openSettings(built, {
      settings: { check: { value: NEWER }, invites: [{ value: { code: 'QRW-7F3K-92XD', role: 'viewer', expiresAt: 1_767_225_600 } }] },
    });
    await page.getByText('Version 0.2.9 is available').waitFor();
    await page.getByRole('button', { name: 'Create invite' }).click();
    await page.locator('.invite-code').waitFor();
    await settledLook(page);

    await expect(accessibilityViolations(page)).resolves.toEqual([]);
  });
});
