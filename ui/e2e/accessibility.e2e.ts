import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { accessibilityViolations } from './accessibility';
import { BuiltPage } from './builtPage';
import type { FakeHostScript, FakeUser } from './fakeHost';

const ADA: FakeUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada Lovelace', role: 'admin' };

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

let built: BuiltPage;

beforeAll(async () => {
  built = await BuiltPage.start();
});

afterEach(async () => {
  await built.closeContexts();
});

afterAll(async () => {
  await built?.stop();
});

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
});
