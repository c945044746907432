import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { builtPageForTests } from './builtPage';
import { callsOf, hostRecord, type FakeHostScript, type FakeUser } from './fakeHost';

const ADA: FakeUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada Lovelace', role: 'admin' };
const WORK_AREA = { position: { x: 0, y: 32 }, size: { width: 1920, height: 1048 } };
const WORK_AREA_BOUNDS = { x: 0, y: 32, width: 1920, height: 1048 };
const START = Date.parse('2025-03-10T14:30:00Z');
const unreachable = { failure: { message: 'Could not reach the Quarrow authentication server', retryable: true } };

function hostWith(script: Partial<FakeHostScript>): FakeHostScript {
  return {
    restore: [{ value: null }],
    window: { x: 765, y: 375, width: 390, height: 330 },
    monitor: { scaleFactor: 1, workArea: WORK_AREA },
    ...script,
  };
}

/** Notes on the page whether a sign-in form was ever in the document. */
async function watchForSignInForm(page: Page): Promise<void> {
  await page.addInitScript(() => {
    new MutationObserver(() => {
      if (document.querySelector('.login-form') !== null) Reflect.set(window, 'signInFormSeen', true);
    }).observe(document, { childList: true, subtree: true });
  });
}

async function windowBounds(page: Page) {
  const { x, y, width, height } = (await hostRecord(page)).window;
  return { x, y, width, height };
}

/** Opens the dashboard's profile menu, which names the signed-in user. */
async function openProfileMenu(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Open profile menu' }).click();
  await page.getByText('Ada Lovelace').waitFor();
}

async function signInAs(page: Page, email: string, password: string): Promise<void> {
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByLabel('Password').press('Enter');
}

const built = builtPageForTests();

describe('restoring the session', () => {
  it('opens the dashboard frame without ever showing the sign-in card; the window jumps to the work area', async () => {
    const { page, consoleErrors } = await built.visit({
      host: hostWith({ restore: [{ value: ADA }] }),
      beforeLoad: watchForSignInForm,
    });

    await page.locator('.app-frame--ready').waitFor();
    await openProfileMenu(page);

    await expect(page.evaluate(() => Reflect.get(window, 'signInFormSeen') ?? false)).resolves.toBe(false);
    await expect(callsOf(page, 'window:set_position')).resolves.toHaveLength(1);
    await expect(windowBounds(page)).resolves.toEqual(WORK_AREA_BOUNDS);
    await expect(hostRecord(page).then((record) => record.window.resizable)).resolves.toBe(true);
    expect(consoleErrors).toEqual([]);
  });

  it('asks the host to restore before React has begun to run, so that the round trip overlaps the libraries', async () => {
    const { page } = await built.visit({
      host: hostWith({ restore: [{ value: ADA }] }),
      // React's first statement names its element type with Symbol.for.
      beforeLoad: (page) => page.addInitScript(() => {
        const symbolFor = Symbol.for;
        Symbol.for = (key: string) => {
          if (key.startsWith('react.') && !Reflect.has(window, 'callsBeforeReact')) {
            const record = Reflect.get(window, 'fakeHostRecord') as { calls: { operation: string }[] };
            Reflect.set(window, 'callsBeforeReact', record.calls.map((call) => call.operation));
          }
          return symbolFor(key);
        };
      }),
    });

    await page.locator('.app-frame--ready').waitFor();
    await expect(page.evaluate(() => Reflect.get(window, 'callsBeforeReact'))).resolves.toEqual(['auth_restore']);
  });

  it('keeps reconnecting while the server is unreachable and opens the dashboard once it answers', async () => {
    const { page } = await built.visit({
      host: hostWith({ restore: [unreachable, unreachable, { value: ADA }] }),
      // The page's clock stands still from the start; only runFor moves it.
      beforeLoad: async (page) => {
        await page.clock.install({ time: START });
        await page.clock.pauseAt(START + 60_000);
      },
    });

    await page.getByText('Server unavailable · reconnecting securely').waitFor();
    await page.clock.runFor(999);
    await expect(callsOf(page, 'auth_restore')).resolves.toHaveLength(1);
    await page.clock.runFor(1);
    await expect(callsOf(page, 'auth_restore')).resolves.toHaveLength(2);
    await page.clock.runFor(1999);
    await expect(callsOf(page, 'auth_restore')).resolves.toHaveLength(2);
    await expect(page.locator('.app-frame').getAttribute('class')).resolves.toBe('app-frame app-frame--restoring');
    await page.clock.runFor(1);
    await page.clock.runFor(2000);

    await openProfileMenu(page);
    await expect(callsOf(page, 'auth_restore')).resolves.toHaveLength(3);
  });

  it('shows a failure that is not retryable on the sign-in form', async () => {
    const { page } = await built.visit({
      host: hostWith({ restore: [{ failure: { message: 'Could not read the saved session', retryable: false } }] }),
    });

    await expect(page.getByRole('alert').textContent()).resolves.toBe('Could not read the saved session');
    await expect(page.locator('.app-frame').getAttribute('class')).resolves.toBe('app-frame app-frame--login');
  });
});

describe('signing in and out', () => {
  it('signs in: the card clears, the window grows in steps to the work area, the dashboard names the user', async () => {
    const { page, consoleErrors } = await built.visit({
      host: hostWith({ login: { value: ADA }, authDelayMs: 300 }),
    });

    await signInAs(page, ' ada@example.com ', 'correct horse');

    const busy = page.getByRole('button', { name: 'Signing in…' });
    await busy.waitFor();
    await expect(busy.isDisabled()).resolves.toBe(true);
    await page.locator('.app-frame--clearing-login').waitFor();
    await openProfileMenu(page);
    await expect(page.locator('.app-frame').getAttribute('class')).resolves.toBe('app-frame app-frame--ready');
    await expect(callsOf(page, 'auth_login')).resolves.toEqual([
      { operation: 'auth_login', args: { email: ' ada@example.com ', password: 'correct horse' } },
    ]);
    const steps = await callsOf(page, 'window:set_position');
    // Frames depend on the machine's load; the per-frame geometry has its own unit tests.
    expect(steps.length).toBeGreaterThan(2);
    await expect(callsOf(page, 'window:set_size')).resolves.toHaveLength(steps.length);
    await expect(windowBounds(page)).resolves.toEqual(WORK_AREA_BOUNDS);
    // The entrance ends without a filter, so fixed menus and notices place against the window.
    await page.waitForFunction(
      () => getComputedStyle(document.querySelector('.dashboard-shell')!).filter === 'none',
      null,
      { timeout: 15_000 },
    );
    expect(consoleErrors).toEqual([]);
  });

  it('registers with an invitation code after a too-short password is refused at the field', async () => {
    const { page } = await built.visit({
      host: hostWith({ register: { value: ADA } }),
      // Counts the native validity bubble, which the web view may draw without text.
      beforeLoad: (page) =>
        page.addInitScript(() => {
          const report = HTMLInputElement.prototype.reportValidity;
          HTMLInputElement.prototype.reportValidity = function (this: HTMLInputElement) {
            Reflect.set(window, 'validityBubbles', ((Reflect.get(window, 'validityBubbles') as number) ?? 0) + 1);
            return report.call(this);
          };
        }),
    });
    await page.getByRole('button', { name: 'Create an account' }).click();
    await page.getByRole('heading', { name: 'Create your account' }).waitFor();
    await expect(page.evaluate(() => document.activeElement?.getAttribute('placeholder'))).resolves.toBe('Display name');

    const displayName = page.getByLabel('Display name');
    await displayName.pressSequentially('A'.repeat(49));
    await expect(displayName.inputValue()).resolves.toBe('A'.repeat(48));
    await displayName.fill('Ada Lovelace');
    await page.getByLabel('Email').fill('ada@example.com');
    await page.getByLabel('Invitation code').fill('INV-7Q2');
    const password = page.getByLabel('Password');
    await password.fill('eleven-char');
    await page.getByRole('button', { name: 'Create account' }).click();

    const notice = page.locator('.login-form__notice');
    await notice.waitFor();
    await expect(password.evaluate((input: HTMLInputElement) => input.validity.tooShort)).resolves.toBe(true);
    const message = await password.evaluate((input: HTMLInputElement) => input.validationMessage);
    expect(message).not.toBe('');
    await expect(notice.textContent()).resolves.toBe(message);
    await expect(password.getAttribute('aria-describedby')).resolves.toBe(await notice.getAttribute('id'));
    await expect(page.evaluate(() => document.activeElement?.getAttribute('placeholder'))).resolves.toBe('Password · 12+ characters');
    await expect(page.evaluate(() => Reflect.get(window, 'validityBubbles') ?? 0)).resolves.toBe(0);
    await expect(page.locator('.form-error').count()).resolves.toBe(0);
    await expect(callsOf(page, 'auth_register')).resolves.toEqual([]);

    await password.fill('twelve-chars');
    await expect(notice.count()).resolves.toBe(0);
    await page.getByRole('button', { name: 'Create account' }).click();

    await openProfileMenu(page);
    await expect(callsOf(page, 'auth_register')).resolves.toEqual([
      {
        operation: 'auth_register',
        args: { displayName: 'Ada Lovelace', email: 'ada@example.com', password: 'twelve-chars', inviteCode: 'INV-7Q2' },
      },
    ]);
  });

  it('signs out back to a fresh card at the place where the user left it', async () => {
    const { page } = await built.visit({
      host: hostWith({ login: { value: ADA }, window: { x: 212, y: 148, width: 390, height: 330 } }),
    });
    await signInAs(page, 'ada@example.com', 'correct horse');
    await openProfileMenu(page);

    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.locator('.app-frame--clearing-app').waitFor();
    await page.locator('.app-frame--login').waitFor();
    await page.getByRole('heading', { name: 'Login to your account' }).waitFor();

    await expect(page.getByLabel('Email').inputValue()).resolves.toBe('');
    await expect(callsOf(page, 'auth_logout')).resolves.toHaveLength(1);
    await expect(windowBounds(page)).resolves.toEqual({ x: 212, y: 148, width: 390, height: 330 });
    await expect(hostRecord(page).then((record) => record.window.resizable)).resolves.toBe(false);
  });

  it('with reduced motion moves the window in one jump each way and keeps the spinner and frame still', async () => {
    const { page } = await built.visit({
      host: hostWith({ restore: [unreachable, { value: null }], login: { value: ADA } }),
      context: { reducedMotion: 'reduce' },
    });
    const spinner = page.locator('.auth-restoring__spinner');
    await spinner.waitFor();
    await expect(spinner.evaluate((element) => getComputedStyle(element).animationName)).resolves.toBe('none');
    await expect(
      page.locator('.app-frame').evaluate((element) => getComputedStyle(element).transitionDuration),
    ).resolves.toBe('0s');

    await signInAs(page, 'ada@example.com', 'correct horse');
    await openProfileMenu(page);
    await expect(callsOf(page, 'window:set_position')).resolves.toHaveLength(1);
    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('heading', { name: 'Login to your account' }).waitFor();

    await expect(callsOf(page, 'window:set_position')).resolves.toHaveLength(2);
    await expect(windowBounds(page)).resolves.toEqual({ x: 765, y: 375, width: 390, height: 330 });
  });
});

describe('a record the page cannot draw', () => {
  it('keeps the frame, title bar and window buttons and offers to reload the view', async () => {
    const malformed = { ...ADA, displayName: { first: 'Ada' } };
    const { page, consoleErrors } = await built.visit({ host: hostWith({ restore: [{ value: malformed }] }) });

    const panel = page.locator('.view-error');
    await panel.waitFor();
    await expect(panel.textContent()).resolves.toContain('This view could not be shown');
    await expect(page.locator('.app-titlebar').textContent()).resolves.toBe('Mute the noise');
    await expect(page.getByRole('button', { name: 'Close window' }).isVisible()).resolves.toBe(true);
    await expect(page.locator('.app-frame').boundingBox()).resolves.toMatchObject({ width: 1280, height: 720 });

    await page.getByRole('button', { name: 'Reload view' }).click();
    await panel.waitFor();
    await page.getByRole('button', { name: 'Close window' }).click();
    await expect(callsOf(page, 'window:close')).resolves.toHaveLength(1);
    expect(consoleErrors.length).toBeGreaterThan(0);
  });
});

describe('browser preview', () => {
  it('refuses to sign in and keeps the card, with inert window buttons', async () => {
    const { page, consoleErrors } = await built.visit();
    await expect(page.locator('main').evaluate((main) => getComputedStyle(main).backgroundColor)).resolves.toBe(
      'rgb(17, 17, 17)',
    );

    await page.getByRole('button', { name: 'Close window' }).click();
    await page.getByRole('button', { name: 'Maximize window' }).click();
    await signInAs(page, 'ada@example.com', 'correct horse');

    await expect(page.getByRole('alert').textContent()).resolves.toBe(
      'Account access is available in the native Quarrow app.',
    );
    await expect(page.locator('.app-frame').getAttribute('class')).resolves.toBe('app-frame app-frame--login');
    await expect(page.locator('.app-frame').boundingBox()).resolves.toEqual({ x: 445, y: 195, width: 390, height: 330 });
    expect(consoleErrors).toEqual([]);
  });
});
