import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { createHostBridge } from '../common/hostBridge';
import type { AuthUser } from '../common/hostRecords';
import { FakeHost } from '../common/testing/fakeHost';
import { SessionFlow } from './sessionFlow';
import { SignInForm, type SignInFormProps } from './SignInForm';

const ADA: AuthUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada', role: 'admin' };
const TWELVE = 'correct-hors';
const ELEVEN = 'correct-hor';

type FieldLabel = 'Display name' | 'Email' | 'Password' | 'Invitation code';

/** A session flow on the sign-in screen: inside `host` with nothing saved, or in browser preview. */
async function flowOnSignInScreen(host: FakeHost | null): Promise<SessionFlow> {
  host?.handle('auth_restore', () => null);
  const flow = new SessionFlow({ bridge: host === null ? createHostBridge(null) : host.bridge(), reducedMotion: true });
  flow.start();
  await waitFor(() => expect(flow.getState().phase).toBe('login'));
  return flow;
}

async function renderForm(host: FakeHost | null, props: Partial<SignInFormProps> = {}) {
  const flow = await flowOnSignInScreen(host);
  render(<SignInForm animateIn={false} initialError={null} leaving={false} signIn={flow.signIn} {...props} />);
  return { flow };
}

function field(label: FieldLabel): HTMLInputElement {
  return screen.getByLabelText(label);
}

function type(values: Partial<Record<FieldLabel, string>>): void {
  for (const [label, value] of Object.entries(values)) {
    fireEvent.change(field(label as FieldLabel), { target: { value } });
  }
}

function button(name: string): HTMLButtonElement {
  return screen.getByRole('button', { name });
}

function errorLine(): string | null {
  return document.querySelector('.form-error')?.textContent ?? null;
}

function passwordNotice(): HTMLElement | null {
  return document.querySelector('.login-form__notice');
}

function switchToRegister(): void {
  fireEvent.click(button('Create an account'));
}

function authCalls(host: FakeHost) {
  return host.calls
    .filter((call) => call.operation === 'auth_login' || call.operation === 'auth_register')
    .map(({ operation, args }) => [operation, args]);
}

afterEach(() => {
  cleanup();
});

describe('submitting', () => {
  interface SubmitCase {
    mode: 'login' | 'register';
    values: Partial<Record<FieldLabel, string>>;
    inHost: boolean;
    error: string | null;
    sent: Array<[string, unknown]>;
  }
  const complete = 'Complete every field to continue.';
  const native = 'Account access is available in the native Quarrow app.';
  const register = { 'Display name': 'Ada', Email: 'ada@example.com', 'Invitation code': 'INV-7Q2' };

  it.each<[string, SubmitCase]>([
    ['nothing typed', { mode: 'login', values: {}, inHost: true, error: complete, sent: [] }],
    ['an email of white space only', { mode: 'login', values: { Email: '  \t', Password: 'pw' }, inHost: true, error: complete, sent: [] }],
    ['no password', { mode: 'login', values: { Email: 'ada@example.com' }, inHost: true, error: complete, sent: [] }],
    ['values with spaces, sent as typed', {
      mode: 'login', values: { Email: ' ada@example.com ', Password: '  ' }, inHost: true, error: null,
      sent: [['auth_login', { email: ' ada@example.com ', password: '  ' }]],
    }],
    ['an 11-character password before empty fields', { mode: 'register', values: { Password: ELEVEN }, inHost: true, error: null, sent: [] }],
    ['a 12-character password without a display name', {
      mode: 'register', values: { ...register, 'Display name': ' ', Password: TWELVE }, inHost: true, error: complete, sent: [],
    }],
    ['no invitation code', { mode: 'register', values: { ...register, 'Invitation code': '   ', Password: TWELVE }, inHost: true, error: complete, sent: [] }],
    ['a complete registration with a 12-character password', {
      mode: 'register', values: { ...register, Password: TWELVE }, inHost: true, error: null,
      sent: [['auth_register', { displayName: 'Ada', email: 'ada@example.com', password: TWELVE, inviteCode: 'INV-7Q2' }]],
    }],
    ['empty fields in browser preview', { mode: 'login', values: { Password: 'pw' }, inHost: false, error: complete, sent: [] }],
    ['a complete sign-in in browser preview', { mode: 'login', values: { Email: 'a@b.c', Password: 'pw' }, inHost: false, error: native, sent: [] }],
    ['a short password in browser preview', { mode: 'register', values: { ...register, Password: ELEVEN }, inHost: false, error: null, sent: [] }],
  ])('%s', async (_case, { mode, values, inHost, error, sent }) => {
    const host = new FakeHost()
      .handle('auth_login', () => ADA)
      .handle('auth_register', () => ADA);
    await renderForm(inHost ? host : null);
    if (mode === 'register') switchToRegister();
    type(values);

    fireEvent.click(button(mode === 'login' ? 'Login' : 'Create account'));

    await waitFor(() => expect(errorLine()).toBe(error));
    expect(authCalls(host)).toEqual(sent);
  });

  it('hands the signed-in user to the shell', async () => {
    const host = new FakeHost().handle('auth_login', () => ADA);
    const { flow } = await renderForm(host);
    type({ Email: 'ada@example.com', Password: 'secret' });

    fireEvent.click(button('Login'));

    await waitFor(() => expect(flow.getState().user).toEqual(ADA));
  });

  it('is busy while the host answers: everything disabled, the busy caption, a second submit ignored', async () => {
    let answer: (failure: unknown) => void = () => undefined;
    const host = new FakeHost().handle('auth_login', () => new Promise((_resolve, reject) => (answer = reject)));
    await renderForm(host);
    type({ Email: 'ada@example.com', Password: 'secret' });

    fireEvent.click(button('Login'));
    fireEvent.submit(field('Email').form!);

    await waitFor(() => expect(button('Signing in…').disabled).toBe(true));
    expect(field('Email').disabled && field('Password').disabled && button('Create an account').disabled).toBe(true);
    expect(host.callsOf('auth_login')).toHaveLength(1);

    answer('Invalid email or password');
    await waitFor(() => expect(errorLine()).toBe('Invalid email or password'));
    expect(button('Login').disabled).toBe(false);
    expect([field('Email').value, field('Password').value]).toEqual(['ada@example.com', 'secret']);
  });

  it.each<[string, unknown, string]>([
    ['a text', 'Invitation code has expired', 'Invitation code has expired'],
    ['not a text', { code: 500 }, 'Authentication failed. Try again.'],
    ['blank', '', 'Authentication failed. Try again.'],
  ])('shows a host failure that is %s', async (_case, failure, shown) => {
    const host = new FakeHost().handle('auth_register', () => {
      throw failure;
    });
    await renderForm(host);
    switchToRegister();
    type({ ...{ 'Display name': 'Ada', Email: 'a@b.c', 'Invitation code': 'X' }, Password: TWELVE });

    fireEvent.click(button('Create account'));

    await waitFor(() => expect(errorLine()).toBe(shown));
  });

  it('stays disabled with its busy caption while the shell clears it', async () => {
    await renderForm(new FakeHost(), { leaving: true });

    expect(button('Signing in…').disabled).toBe(true);
    expect(field('Email').disabled).toBe(true);
  });
});

describe('the too-short password notice', () => {
  async function submitShortPassword() {
    const host = new FakeHost().handle('auth_register', () => ADA);
    await renderForm(host);
    switchToRegister();
    type({ 'Display name': 'Ada', Email: 'ada@example.com', 'Invitation code': 'INV-7Q2', Password: ELEVEN });
    fireEvent.click(button('Create account'));
    return host;
  }

  it('shows at the field, tied to it, focuses it, and sends nothing', async () => {
    const host = await submitShortPassword();

    const notice = passwordNotice();
    expect(notice?.getAttribute('role')).toBe('alert');
    expect(notice?.textContent).toBe(field('Password').validationMessage || 'Use at least 12 characters.');
    expect(field('Password').getAttribute('aria-describedby')).toBe(notice?.id);
    expect(field('Password').getAttribute('aria-invalid')).toBe('true');
    expect(document.activeElement).toBe(field('Password'));
    expect(errorLine()).toBeNull();
    expect(authCalls(host)).toEqual([]);
  });

  it.each<[string, () => void]>([
    ['the password changes', () => type({ Password: TWELVE })],
    ['the mode switches', () => fireEvent.click(button('Back to login'))],
  ])('goes away when %s', async (_case, act) => {
    await submitShortPassword();
    expect(passwordNotice()).not.toBeNull();

    act();

    expect(passwordNotice()).toBeNull();
    expect(field('Password').hasAttribute('aria-describedby')).toBe(false);
  });

  it('gives way to the request once the password is long enough', async () => {
    const host = await submitShortPassword();
    type({ Password: TWELVE });

    fireEvent.click(button('Create account'));

    await waitFor(() => expect(host.callsOf('auth_register')).toHaveLength(1));
    expect(passwordNotice()).toBeNull();
  });
});

describe('the two modes', () => {
  it('register mode asks for four fields with their hints and limits; login mode for two', async () => {
    await renderForm(new FakeHost());
    const describeFields = () =>
      [...document.querySelectorAll('input')].map((input) => ({
        placeholder: input.placeholder,
        autoComplete: input.autocomplete,
        maxLength: input.maxLength,
        minLength: input.minLength,
      }));
    expect(screen.getByRole('heading').textContent).toBe('Login to your account');
    expect(document.activeElement).toBe(field('Email'));
    expect(describeFields()).toEqual([
      { placeholder: 'Email', autoComplete: 'email', maxLength: -1, minLength: -1 },
      { placeholder: 'Password', autoComplete: 'current-password', maxLength: 128, minLength: -1 },
    ]);

    switchToRegister();

    expect(screen.getByRole('heading').textContent).toBe('Create your account');
    expect(screen.getByText('A private invite is required')).toBeTruthy();
    expect(document.activeElement).toBe(field('Display name'));
    expect(describeFields()).toEqual([
      { placeholder: 'Display name', autoComplete: 'name', maxLength: 48, minLength: -1 },
      { placeholder: 'Email', autoComplete: 'email', maxLength: -1, minLength: -1 },
      { placeholder: 'Password · 12+ characters', autoComplete: 'new-password', maxLength: 128, minLength: 12 },
      { placeholder: 'Invitation code', autoComplete: 'off', maxLength: -1, minLength: -1 },
    ]);
    expect(field('Invitation code').getAttribute('spellcheck')).toBe('false');
    expect(document.querySelector('form')?.className).toContain('login-form auth-form--register');
  });

  it('switching keeps the email, name and code, empties the password and the error line', async () => {
    await renderForm(new FakeHost());
    switchToRegister();
    type({ 'Display name': 'Ada', Email: 'ada@example.com', Password: TWELVE, 'Invitation code': 'INV-7Q2' });
    fireEvent.change(field('Display name'), { target: { value: '' } });
    fireEvent.click(button('Create account'));
    await waitFor(() => expect(errorLine()).toBe('Complete every field to continue.'));
    type({ 'Display name': 'Ada' });

    fireEvent.click(button('Back to login'));

    expect([field('Email').value, field('Password').value]).toEqual(['ada@example.com', '']);
    await waitFor(() => expect(errorLine()).toBeNull());
    switchToRegister();
    expect([field('Display name').value, field('Invitation code').value, field('Password').value]).toEqual([
      'Ada',
      'INV-7Q2',
      '',
    ]);
  });
});

describe('the first error', () => {
  it('keeps a restore failure while typing, until a submit replaces it', async () => {
    await renderForm(new FakeHost(), { initialError: 'Could not restore the session' });
    expect(errorLine()).toBe('Could not restore the session');

    type({ Email: 'a' });
    fireEvent.keyDown(field('Email'), { key: 'b' });
    expect(errorLine()).toBe('Could not restore the session');

    fireEvent.click(button('Login'));
    await waitFor(() => expect(errorLine()).toBe('Complete every field to continue.'));
  });

  it('is cleared by a mode switch', async () => {
    await renderForm(new FakeHost(), { initialError: 'Could not restore the session' });

    switchToRegister();

    await waitFor(() => expect(errorLine()).toBeNull());
  });
});
