import type { Locator } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { builtPageForTests } from './builtPage';
import type { Answer, FakeHostScript } from './fakeHost';
import { saveScreenshot } from './screenshots';

/** The sign-in window as the host opens it: 390 × 330 logical pixels. */
const CARD_CONTEXT = { viewport: { width: 390, height: 330 }, deviceScaleFactor: 2 };
/** The card's pictures: after its entrance and fades, with the transparent window around it kept. */
const CARD_PICTURE = { settleMs: 700, omitBackground: true };

function hostAnsweringRestore(restore: Answer): FakeHostScript {
  return {
    restore: [restore],
    login: { failure: 'Invalid email or password' },
    window: { x: 765, y: 375, width: 390, height: 330 },
    monitor: null,
  };
}

async function box(locator: Locator) {
  const bounds = await locator.boundingBox();
  if (bounds === null) throw new Error('element is not visible');
  return { ...bounds, bottom: bounds.y + bounds.height, right: bounds.x + bounds.width };
}

function style(locator: Locator, property: string): Promise<string> {
  return locator.evaluate((element, name) => getComputedStyle(element).getPropertyValue(name), property);
}

const built = builtPageForTests();

describe('the compact window', () => {
  it('frame, surface, title bar and Windows-style buttons', async () => {
    const { page } = await built.visit({ host: hostAnsweringRestore({ value: null }), context: CARD_CONTEXT });
    await page.getByRole('heading').waitFor();
    const frame = page.locator('.app-frame');

    await expect(style(frame, 'border-radius')).resolves.toBe('22px');
    await expect(style(frame, 'transition-timing-function')).resolves.toBe('cubic-bezier(0.76, 0, 0.24, 1)');
    await expect(style(page.locator('.app-surface'), 'transition-timing-function')).resolves.toBe(
      'cubic-bezier(0.76, 0, 0.24, 1), cubic-bezier(0.76, 0, 0.24, 1)',
    );
    await expect(style(frame, 'background-color')).resolves.toBe('rgb(34, 43, 56)');
    await expect(style(page.locator('.app-surface'), 'border-radius')).resolves.toBe('21px');
    await expect(box(page.locator('.app-surface'))).resolves.toMatchObject({ x: 1, y: 1, width: 388, height: 328 });
    await expect(box(page.locator('.app-titlebar'))).resolves.toMatchObject({ x: 0, y: 0, width: 390, height: 38 });
    await expect(style(page.locator('.app-titlebar__name'), 'color')).resolves.toBe('rgba(220, 226, 235, 0.58)');

    const buttons = await Promise.all(
      ['Minimize window', 'Maximize window', 'Close window'].map((name) => box(page.getByRole('button', { name }))),
    );
    expect(buttons.map(({ width, height, y }) => [width, height, y])).toEqual([
      [31, 25, 6],
      [31, 25, 6],
      [31, 25, 6],
    ]);
    expect(buttons.map(({ x }) => x)).toEqual([286, 319, 352]);
    expect(buttons[2]!.right).toBe(383);

    await page.getByRole('button', { name: 'Close window' }).hover();
    await page.waitForTimeout(300);
    await expect(style(page.getByRole('button', { name: 'Close window' }), 'background-color')).resolves.toBe(
      'rgb(196, 43, 28)',
    );
  });

  it('mac-style buttons when the platform is a Mac', async () => {
    const { page } = await built.visit({
      host: hostAnsweringRestore({ value: null }),
      context: CARD_CONTEXT,
      beforeLoad: (page) =>
        page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'platform', { get: () => 'MacIntel' })),
    });
    await page.getByRole('heading').waitFor();

    const buttons = await Promise.all(
      ['Close window', 'Minimize window', 'Maximize window'].map((name) => box(page.getByRole('button', { name }))),
    );
    expect(buttons.map(({ x, y, width, height }) => [x, y, width, height])).toEqual([
      [18, 13, 12, 12],
      [38, 13, 12, 12],
      [58, 13, 12, 12],
    ]);
    await page.getByRole('group', { name: 'Window controls' }).hover();
    await saveScreenshot(page, 'mac-controls', CARD_PICTURE);
  });

  it('restoring view: a 22 px spinner above its text', async () => {
    const { page } = await built.visit({
      host: hostAnsweringRestore({ failure: { message: 'Could not reach the Quarrow authentication server', retryable: true } }),
      context: CARD_CONTEXT,
    });
    const text = page.getByText('Server unavailable · reconnecting securely');
    await text.waitFor();
    // Layout boxes: the turning ring's bounding box grows with its rotation.
    const [spinner, line] = await Promise.all(
      ['.auth-restoring__spinner', '.auth-restoring__text'].map((selector) =>
        page.locator(selector).evaluate((element: HTMLElement) => ({
          top: element.offsetTop,
          left: element.offsetLeft,
          width: element.offsetWidth,
          height: element.offsetHeight,
        })),
      ),
    );

    expect([spinner!.width, spinner!.height]).toEqual([22, 22]);
    expect(spinner!.left + spinner!.width / 2).toBe(195);
    expect(line!.top - (spinner!.top + spinner!.height)).toBe(12);
    await expect(style(text, 'font-size')).resolves.toBe('10px');
    await saveScreenshot(page, 'restoring', CARD_PICTURE);
  });
});

describe('the sign-in form', () => {
  const modes = [
    {
      mode: 'login',
      fields: ['Email', 'Password'],
      title: '27px',
      field: 42,
      fieldGap: 10,
      submit: 42,
      submitGap: 12,
      switchGap: 9,
      switchText: '10px',
      padding: '32px 36px 24px',
    },
    {
      mode: 'register',
      fields: ['Display name', 'Email', 'Password', 'Invitation code'],
      title: '23px',
      field: 34,
      fieldGap: 6,
      submit: 37,
      submitGap: 8,
      switchGap: 5,
      switchText: '9px',
      padding: '23px 36px 16px',
    },
  ];

  it.each(modes)('$mode mode fits the card with its measures', async (measures) => {
    const { page } = await built.visit({ host: hostAnsweringRestore({ value: null }), context: CARD_CONTEXT });
    if (measures.mode === 'register') {
      await page.getByRole('button', { name: 'Create an account' }).click();
      await page.mouse.move(195, 20); // off the submit button, which shrinks under the pointer
    }
    const form = page.locator('form');
    const heading = page.getByRole('heading');
    await heading.waitFor();
    const fields = await Promise.all(measures.fields.map((label) => box(page.getByLabel(label))));
    const submit = await box(page.locator('.login-form__submit'));
    const modeSwitch = await box(page.locator('.login-form__switch'));
    const title = await box(heading);

    await expect(style(form, 'padding')).resolves.toBe(measures.padding);
    await expect(style(heading, 'font-size')).resolves.toBe(measures.title);
    expect(title.height).toBeLessThan(30); // one line
    expect(title.right).toBeLessThanOrEqual(354);
    for (const field of fields) {
      expect([field.x, field.width, field.height]).toEqual([36, 318, measures.field]);
    }
    fields.slice(1).forEach((field, index) => expect(field.y - fields[index]!.bottom).toBeCloseTo(measures.fieldGap, 1));
    expect(submit.height).toBe(measures.submit);
    expect(submit.y - fields.at(-1)!.bottom).toBeCloseTo(measures.submitGap, 1);
    expect(modeSwitch.y - submit.bottom).toBeCloseTo(measures.switchGap, 1);
    expect(modeSwitch.x + modeSwitch.width / 2).toBeCloseTo(195, 0);
    await expect(style(page.locator('.login-form__switch'), 'font-size')).resolves.toBe(measures.switchText);
    expect(title.y).toBeGreaterThanOrEqual(30);
    expect(modeSwitch.bottom).toBeLessThanOrEqual(330 - 16);
    await saveScreenshot(page, measures.mode === 'login' ? 'sign-in' : 'register', CARD_PICTURE);
  });

  it('too-short notice: a bubble just under the password field, inside the card, over the field below', async () => {
    const { page } = await built.visit({ host: hostAnsweringRestore({ value: null }), context: CARD_CONTEXT });
    await page.getByRole('button', { name: 'Create an account' }).click();
    await page.getByLabel('Password').fill('short');
    await page.getByLabel('Password').press('Enter');
    const notice = page.locator('.login-form__notice');
    await notice.waitFor();

    const [field, bubble, below] = await Promise.all([
      box(page.getByLabel('Password')),
      box(notice),
      box(page.getByLabel('Invitation code')),
    ]);
    expect(bubble.y - field.bottom).toBeCloseTo(4, 0);
    expect(bubble.x).toBeGreaterThanOrEqual(field.x);
    expect(bubble.right).toBeLessThanOrEqual(field.right);
    expect(bubble.y).toBeLessThan(below.bottom);
    await expect(notice.evaluate((element) => document.elementFromPoint(element.getBoundingClientRect().x + 4, element.getBoundingClientRect().y + 4) === element)).resolves.toBe(true);
    await saveScreenshot(page, 'password-notice', CARD_PICTURE);
  });

  it('error line: 6 px above the bottom edge, 36 px in from both sides', async () => {
    const { page } = await built.visit({ host: hostAnsweringRestore({ value: null }), context: CARD_CONTEXT });
    await page.getByLabel('Email').fill('ada@example.com');
    await page.getByLabel('Password').fill('not the password');
    await page.getByLabel('Password').press('Enter');
    const errorLine = page.getByRole('alert');
    await errorLine.waitFor();

    await expect(errorLine.textContent()).resolves.toBe('Invalid email or password');
    await expect(box(errorLine)).resolves.toMatchObject({ x: 36, width: 318, bottom: 324 });
    await expect(style(errorLine, 'color')).resolves.toBe('rgb(133, 133, 133)');
    await expect(style(errorLine, 'text-align')).resolves.toBe('center');
    await saveScreenshot(page, 'sign-in-error', CARD_PICTURE);
  });
});
