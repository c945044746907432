import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createHostBridge } from '../common/hostBridge';
import type { AuthUser } from '../common/hostRecords';
import { FakeHost } from '../common/testing/fakeHost';
import { createAppSession } from './appSession';
import { AppShell } from './AppShell';
import { windowControlStyle } from './windowControlStyle';

const ADA: AuthUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada Lovelace', role: 'admin' };

function stubReducedMotion(reduce: boolean) {
  const query = vi.fn((media: string) => ({ matches: reduce && media === '(prefers-reduced-motion)', media }));
  vi.stubGlobal('matchMedia', query);
  return query;
}

function renderShell(host: FakeHost | null) {
  return render(<AppShell bridge={host === null ? createHostBridge(null) : host.bridge()} />);
}

/** Runs the fake clock in display-frame slices, letting React draw what each slice changed. */
async function advance(ms: number) {
  for (let left = ms; left >= 0; left -= 16) {
    await act(() => vi.advanceTimersByTimeAsync(Math.min(left, 16)));
  }
}

function frameClass(): string {
  return document.querySelector('.app-frame')?.className ?? '';
}

/** The frame's data attributes that select the compact shape and the surface's edge lines. */
function frameLook() {
  const frame = document.querySelector('.app-frame');
  return { compact: frame?.hasAttribute('data-compact'), edgeLines: frame?.hasAttribute('data-edge-lines') };
}

// One fake clock for the whole file: the animation library keeps the frame scheduler it found first.
beforeAll(() => {
  vi.useFakeTimers();
});

afterAll(() => {
  vi.useRealTimers();
});

beforeEach(() => {
  stubReducedMotion(false);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('inside the host', () => {
  it('restores through a reconnect, opens the dashboard, and signs out to a fresh form', async () => {
    const host = new FakeHost().handle('auth_logout', () => null);
    let attempt = 0;
    host.handle('auth_restore', () => {
      attempt += 1;
      if (attempt === 1) throw { message: 'Could not reach the Quarrow authentication server', retryable: true };
      return ADA;
    });
    const { container } = renderShell(host);

    expect(container.querySelector('main')?.className).toBe('app-root native-app');
    expect(frameClass()).toBe('app-frame app-frame--restoring');
    expect(frameLook()).toEqual({ compact: true, edgeLines: false });
    expect(screen.getByRole('status').textContent).toBe('Restoring your session');
    await advance(10);
    expect(screen.getByRole('status').textContent).toBe('Server unavailable · reconnecting securely');

    await advance(1000);
    await advance(1000);
    expect(frameClass()).toBe('app-frame app-frame--ready');
    expect(frameLook()).toEqual({ compact: false, edgeLines: false });
    fireEvent.click(screen.getByRole('button', { name: 'Open profile menu' }));
    await advance(200);
    expect(screen.getByText('Ada Lovelace')).toBeTruthy();
    expect(screen.queryByRole('status')).toBeNull();
    // The entrance ends without a filter.
    expect((document.querySelector('.dashboard-shell') as HTMLElement).style.filter).toBe('none');

    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await advance(4000);

    expect(frameClass()).toBe('app-frame app-frame--login');
    expect(frameLook()).toEqual({ compact: true, edgeLines: true });
    expect(screen.getByRole('heading').textContent).toBe('Login to your account');
    expect(screen.queryByText('Ada Lovelace')).toBeNull();
    expect(host.callsOf('auth_logout')).toHaveLength(1);
  });

  it('keeps the title bar and window buttons when a malformed user makes the dashboard throw', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    // A display name that is a record instead of text cannot be drawn.
    const malformed = { ...ADA, displayName: { first: 'Ada' } } as unknown as AuthUser;
    const host = new FakeHost().handle('auth_restore', () => malformed);
    renderShell(host);

    await advance(1000);

    expect(frameClass()).toBe('app-frame app-frame--ready');
    expect(screen.getByRole('alert').textContent).toContain('This view could not be shown');
    expect(document.querySelector('.app-titlebar')?.textContent).toBe('Mute the noise');
    expect(screen.getByRole('group', { name: 'Window controls' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Reload view' }));
    await advance(100);
    expect(screen.getByRole('button', { name: 'Reload view' })).toBeTruthy();
    expect(consoleError).toHaveBeenCalled();
    consoleError.mockRestore();
  });

  it('restores once with a session the page started before its first render, and shows its answer', async () => {
    const host = new FakeHost().handle('auth_restore', () => ADA);
    const session = createAppSession(host.bridge());
    session.flow.start();
    session.flow.start();
    expect(host.callsOf('auth_restore')).toHaveLength(1);

    render(<AppShell bridge={host.bridge()} session={session} />);
    await advance(1000);
    expect(frameClass()).toBe('app-frame app-frame--ready');
    expect(host.callsOf('auth_restore')).toHaveLength(1);
  });

  it('stops restoring when the root goes away', async () => {
    const host = new FakeHost().handle('auth_restore', () => {
      throw { message: 'Could not reach the Quarrow authentication server', retryable: true };
    });
    const { unmount } = renderShell(host);
    await advance(500);

    unmount();
    await advance(40_000);

    expect(host.callsOf('auth_restore')).toHaveLength(1);
  });

  it('shows a restore failure on the first form', async () => {
    const host = new FakeHost().handle('auth_restore', () => {
      throw { message: 'Could not read the saved session', retryable: false };
    });
    renderShell(host);

    await advance(1000);

    expect(frameClass()).toBe('app-frame app-frame--login');
    expect(screen.getByRole('alert').textContent).toBe('Could not read the saved session');
  });

  it('signs in from the form: the form stays disabled while clearing, then the dashboard opens', async () => {
    const host = new FakeHost().handle('auth_restore', () => null).handle('auth_login', () => ADA);
    renderShell(host);
    await advance(1000);
    fireEvent.change(screen.getByLabelText('Email'), { target: { value: 'ada@example.com' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'secret' } });

    fireEvent.click(screen.getByRole('button', { name: 'Login' }));
    await advance(100);

    expect(frameClass()).toBe('app-frame app-frame--clearing-login');
    expect((screen.getByRole('button', { name: 'Signing in…' }) as HTMLButtonElement).disabled).toBe(true);

    await advance(4000);
    expect(frameClass()).toBe('app-frame app-frame--ready');
    expect(screen.getByRole('button', { name: 'Open profile menu' }).dataset.initials).toBe('AL');
  });

  it('reads the reduced-motion preference once and marks the root with it', async () => {
    const query = stubReducedMotion(true);
    const host = new FakeHost().handle('auth_restore', () => null);
    const { container } = renderShell(host);
    await advance(1000);

    expect(container.querySelector('main')?.dataset.motion).toBe('reduced');
    expect(query).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['Minimize window', 'window:minimize'],
    ['Maximize window', 'window:toggle_maximize'],
    ['Close window', 'window:close'],
  ])('"%s" calls %s', async (label, operation) => {
    const host = new FakeHost().handle('auth_restore', () => null);
    renderShell(host);

    fireEvent.click(screen.getByRole('button', { name: label }));
    await advance(0);

    expect(host.callsOf(operation)).toHaveLength(1);
  });
});

describe('browser preview', () => {
  it('shows the sign-in card at once, with inert window buttons and a title bar for dragging', async () => {
    const { container } = renderShell(null);

    expect(container.querySelector('main')?.className).toBe('app-root browser-preview');
    expect(frameClass()).toBe('app-frame app-frame--login');
    expect(screen.getByRole('heading').textContent).toBe('Login to your account');
    const titleBar = container.querySelector('.app-titlebar');
    expect(titleBar?.textContent).toBe('Mute the noise');
    expect(titleBar?.hasAttribute('data-drag-region')).toBe(true);
    expect(titleBar?.querySelector('.app-titlebar__name')?.hasAttribute('data-drag-region')).toBe(true);
    // Windows-style in the test browser, in the order minimize, maximize, close.
    const controls = screen.getByRole('group', { name: 'Window controls' });
    expect(controls.className).toBe('window-controls window-controls--windows');
    const labels = [...controls.querySelectorAll('button')].map((button) => button.getAttribute('aria-label'));
    expect(labels).toEqual(['Minimize window', 'Maximize window', 'Close window']);

    for (const label of labels) fireEvent.click(screen.getByRole('button', { name: label! }));
    await advance(5000);

    expect(frameClass()).toBe('app-frame app-frame--login');
  });
});

describe('windowControlStyle', () => {
  const windowsAgent = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko)';
  const macAgent = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko)';
  it.each([
    { platform: 'MacIntel', userAgent: windowsAgent, style: 'mac' },
    { platform: 'iPhone', userAgent: windowsAgent, style: 'mac' },
    { platform: 'iPad', userAgent: windowsAgent, style: 'mac' },
    { platform: 'Win32', userAgent: macAgent, style: 'windows' },
    { platform: 'Linux x86_64', userAgent: macAgent, style: 'windows' },
    { platform: 'macos', userAgent: windowsAgent, style: 'windows' },
    { platform: '', userAgent: macAgent, style: 'mac' },
    { platform: '', userAgent: windowsAgent, style: 'windows' },
  ])('platform "$platform" gives $style-style buttons', ({ platform, userAgent, style }) => {
    expect(windowControlStyle({ platform, userAgent })).toBe(style);
  });
});
