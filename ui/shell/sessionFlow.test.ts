import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createHostBridge } from '../common/hostBridge';
import type { AuthUser } from '../common/hostRecords';
import { FakeHost, WORK_AREA_MONITOR } from '../common/testing/fakeHost';
import type { AppPhase } from './appPhase';
import { SessionFlow, type SignInOutcome } from './sessionFlow';
import type { SignInRequest } from './signInRules';

const ADA: AuthUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada', role: 'admin' };
const GRACE: AuthUser = { id: 'u-2', email: 'grace@example.com', displayName: 'Grace', role: 'viewer' };

interface Started {
  flow: SessionFlow;
  /** Every phase the flow entered, in order, with the fake clock's time. */
  phases: Array<{ phase: AppPhase; at: number }>;
}

async function startFlow(host: FakeHost | null, { reducedMotion = false, start = true } = {}): Promise<Started> {
  const flow = new SessionFlow({ bridge: host === null ? createHostBridge(null) : host.bridge(), reducedMotion });
  const phases: Started['phases'] = [{ phase: flow.getState().phase, at: performance.now() }];
  flow.subscribe(() => {
    const { phase } = flow.getState();
    if (phases.at(-1)?.phase !== phase) phases.push({ phase, at: performance.now() });
  });
  if (start) flow.start();
  return { flow, phases };
}

/** Signs in with a password that the host accepts for `user`. */
function signInAs(host: FakeHost, flow: SessionFlow, user: AuthUser): Promise<SignInOutcome> {
  host.handle('auth_login', () => user);
  return flow.signIn({ mode: 'login', email: user.email, password: 'correct horse' });
}

function restoreAnswering(host: FakeHost, answers: unknown[]): void {
  let attempt = 0;
  host.handle('auth_restore', () => {
    const answer = answers[Math.min(attempt, answers.length - 1)];
    attempt += 1;
    if (answer instanceof Failure) throw answer.value;
    return answer;
  });
}

/** Marks a scripted answer as a rejection with `value`. */
class Failure {
  constructor(readonly value: unknown) {}
}

const reconnecting = new Failure({ message: 'Could not reach the Quarrow authentication server', retryable: true });

/** A flow that is signed in and showing the dashboard. */
async function signedIn(host: FakeHost, options: { reducedMotion?: boolean } = {}): Promise<Started> {
  restoreAnswering(host, [null]);
  host.handle('auth_logout', () => null);
  const started = await startFlow(host, options);
  await vi.advanceTimersByTimeAsync(0);
  void signInAs(host, started.flow, ADA);
  await vi.advanceTimersByTimeAsync(5000);
  expect(started.flow.getState().phase).toBe('ready');
  return started;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('restoring the saved session', () => {
  it('retries after 1, 2, 4 and 8 seconds and then every 15 seconds, saying that it reconnects', async () => {
    const host = new FakeHost();
    restoreAnswering(host, [reconnecting]);
    const { flow } = await startFlow(host, { start: false });
    expect(flow.getState().restoringText).toBe('Restoring your session');

    flow.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(flow.getState().restoringText).toBe('Server unavailable · reconnecting securely');

    await vi.advanceTimersByTimeAsync(1000 + 2000 + 4000 + 8000 + 15000 + 15000 + 15000);
    const attempts = host.callsOf('auth_restore').map((call) => call.sentAt);
    const waits = attempts.slice(1).map((at, index) => at - attempts[index]!);
    expect(waits).toEqual([1000, 2000, 4000, 8000, 15000, 15000, 15000]);
    expect(flow.getState().phase).toBe('restoring');
  });

  it.each<[string, unknown, string]>([
    ['a record that is not retryable', { message: 'Could not restore the session', retryable: false }, 'Could not restore the session'],
    ['a record without retryable', { message: 'Could not read the saved session' }, 'Could not read the saved session'],
    ['a record whose retryable is not exactly true', { message: 'Try later', retryable: 'true' }, 'Try later'],
    ['a plain text from the shell', 'auth_restore is not allowed', 'auth_restore is not allowed'],
    ['a record without a usable message', { message: 42, retryable: false }, 'Could not restore the saved session'],
    ['a blank message', { message: '  ', retryable: false }, 'Could not restore the saved session'],
    ['no value at all', undefined, 'Could not restore the saved session'],
  ])('%s goes straight to the sign-in form with its text', async (_case, failure, message) => {
    const host = new FakeHost();
    restoreAnswering(host, [new Failure(failure)]);
    const { flow } = await startFlow(host);

    await vi.advanceTimersByTimeAsync(60_000);

    expect(flow.getState()).toMatchObject({ phase: 'login', formError: message, user: null });
    expect(host.callsOf('auth_restore')).toHaveLength(1);
  });

  it('shows the sign-in form without an error and without its entrance when nothing is saved', async () => {
    const host = new FakeHost();
    restoreAnswering(host, [null]);
    const { flow } = await startFlow(host);

    await vi.advanceTimersByTimeAsync(0);

    expect(flow.getState()).toMatchObject({ phase: 'login', formError: null, animateIn: false });
    expect(host.calls.filter((call) => call.operation.startsWith('window:'))).toEqual([]);
  });

  it('after retryable failures opens the restored session: the window jumps to the work area', async () => {
    const host = new FakeHost();
    restoreAnswering(host, [reconnecting, reconnecting, ADA]);
    const { flow, phases } = await startFlow(host);

    await vi.advanceTimersByTimeAsync(3000);

    expect(phases.map(({ phase }) => phase)).toEqual(['restoring', 'expanding', 'ready']);
    expect(flow.getState()).toMatchObject({ user: ADA, animateIn: true });
    expect(host.callsOf('window:set_position')).toHaveLength(1);
    expect({ position: host.position, size: host.size }).toEqual(WORK_AREA_MONITOR.workArea);
    expect(host.resizable).toBe(true);
  });

  it('shows the sign-in form with the failure when the restored session cannot expand the window', async () => {
    const host = new FakeHost();
    restoreAnswering(host, [ADA]);
    host.failWindowOperation('window:set_size', 0, 'window size must be positive');
    const { flow, phases } = await startFlow(host);

    await vi.advanceTimersByTimeAsync(100);

    expect(phases.map(({ phase }) => phase)).toEqual(['restoring', 'expanding', 'login']);
    expect(flow.getState()).toMatchObject({ formError: 'window size must be positive', user: null });
  });

  it.each([
    ['during a retry wait', [reconnecting], 500],
    ['while the host has not answered yet', [ADA], 0],
  ])('stops without touching anything when the root goes away %s', async (_case, answers, stopAfterMs) => {
    const host = new FakeHost();
    let answerRestore: (value: unknown) => void = () => undefined;
    const firstAnswer = answers[0];
    if (stopAfterMs === 0) {
      host.handle('auth_restore', () => new Promise((resolve) => (answerRestore = resolve)));
    } else {
      restoreAnswering(host, answers);
    }
    const { flow } = await startFlow(host);
    await vi.advanceTimersByTimeAsync(stopAfterMs);
    const before = flow.getState();

    flow.stop();
    answerRestore(firstAnswer);
    await vi.advanceTimersByTimeAsync(120_000);

    expect(flow.getState()).toBe(before);
    expect(host.callsOf('auth_restore')).toHaveLength(1);
    expect(host.calls.filter((call) => call.operation.startsWith('window:'))).toEqual([]);
  });
});

describe('signing in', () => {
  it('clears the form for 620 ms, then grows the window step by step and opens the dashboard', async () => {
    const host = new FakeHost();
    restoreAnswering(host, [null]);
    const { flow, phases } = await startFlow(host);
    await vi.advanceTimersByTimeAsync(0);
    const signedInAt = performance.now();

    void signInAs(host, flow, ADA);
    await vi.advanceTimersByTimeAsync(3000);

    expect(phases.slice(1).map(({ phase, at }) => [phase, at - signedInAt])).toEqual([
      ['login', 0],
      ['clearing-login', 0],
      ['expanding', 620],
      ['ready', expect.any(Number)],
    ]);
    expect(host.callsOf('window:set_position').length).toBeGreaterThan(20);
    expect({ position: host.position, size: host.size }).toEqual(WORK_AREA_MONITOR.workArea);
    expect(flow.getState()).toMatchObject({ user: ADA, animateIn: true });
  });

  it('with reduced motion goes through its phases without waiting and the window jumps', async () => {
    const host = new FakeHost();
    restoreAnswering(host, [null]);
    const { flow, phases } = await startFlow(host, { reducedMotion: true });
    await vi.advanceTimersByTimeAsync(0);
    const signedInAt = performance.now();

    void signInAs(host, flow, ADA);
    await vi.advanceTimersByTimeAsync(100);

    expect(phases.slice(2).map(({ phase, at }) => [phase, at - signedInAt])).toEqual([
      ['clearing-login', 0],
      ['expanding', 0],
      ['ready', 0],
    ]);
    expect(host.callsOf('window:set_position')).toHaveLength(1);
  });

  // The expansions still due are those of a transition that was already running.
  it.each<[AppPhase, (host: FakeHost) => Promise<SessionFlow>, number]>([
    ['restoring', async (host) => {
      host.handle('auth_restore', () => new Promise(() => undefined));
      return (await startFlow(host)).flow;
    }, 0],
    ['clearing-login', async (host) => {
      restoreAnswering(host, [null]);
      const { flow } = await startFlow(host);
      await vi.advanceTimersByTimeAsync(0);
      void signInAs(host, flow, ADA);
      await vi.advanceTimersByTimeAsync(300);
      return flow;
    }, 1],
    ['ready', async (host) => (await signedIn(host)).flow, 0],
  ])('ignores a sign-in report in %s', async (phase, reach, expansionsStillDue) => {
    const host = new FakeHost();
    const flow = await reach(host);
    expect(flow.getState().phase).toBe(phase);
    const expansionsBefore = host.callsOf('window:current_monitor').length;
    const signInsBefore = host.callsOf('auth_login').length;

    const outcome = signInAs(host, flow, GRACE);
    await vi.advanceTimersByTimeAsync(5000);

    await expect(outcome).resolves.toEqual({ kind: 'ignored' });
    expect(host.callsOf('auth_login')).toHaveLength(signInsBefore);
    expect(flow.getState().user?.id).not.toBe(GRACE.id);
    expect(host.callsOf('window:current_monitor').length - expansionsBefore).toBe(expansionsStillDue);
  });

  it.each<[string, SignInRequest, string, Record<string, string>]>([
    ['signs in', { mode: 'login', email: ' ada@example.com ', password: '  ' }, 'auth_login', { email: ' ada@example.com ', password: '  ' }],
    ['registers', { mode: 'register', displayName: 'Ada', email: 'ada@example.com', password: 'correct-hors', inviteCode: 'INV-7Q2' },
      'auth_register', { displayName: 'Ada', email: 'ada@example.com', password: 'correct-hors', inviteCode: 'INV-7Q2' }],
  ])('%s with the values exactly as typed and takes the user over', async (_case, request, command, args) => {
    const host = new FakeHost().handle(command, () => ADA);
    restoreAnswering(host, [null]);
    const { flow } = await startFlow(host);
    await vi.advanceTimersByTimeAsync(0);

    await expect(flow.signIn(request)).resolves.toEqual({ kind: 'signed-in' });

    expect(host.calls.filter((call) => call.operation.startsWith('auth_') && call.operation !== 'auth_restore')).toEqual([
      expect.objectContaining({ operation: command, args }),
    ]);
    expect(flow.getState()).toMatchObject({ phase: 'clearing-login', user: ADA });
  });

  it.each<[string, unknown, string]>([
    ['a text', 'Invitation code has expired', 'Invitation code has expired'],
    ['not a text', { code: 500 }, 'Authentication failed. Try again.'],
    ['blank', '', 'Authentication failed. Try again.'],
  ])('gives back a host failure that is %s and stays on the sign-in form', async (_case, failure, message) => {
    const host = new FakeHost().handle('auth_login', () => {
      throw failure;
    });
    restoreAnswering(host, [null]);
    const { flow } = await startFlow(host);
    await vi.advanceTimersByTimeAsync(0);

    await expect(flow.signIn({ mode: 'login', email: 'a@b.c', password: 'pw' })).resolves.toEqual({ kind: 'failed', message });
    expect(flow.getState()).toMatchObject({ phase: 'login', user: null });
  });

  it('asks the host once while a sign-in is running; a second one is ignored', async () => {
    let answer: (user: AuthUser) => void = () => undefined;
    const host = new FakeHost().handle('auth_login', () => new Promise((resolve) => (answer = resolve)));
    restoreAnswering(host, [null]);
    const { flow } = await startFlow(host);
    await vi.advanceTimersByTimeAsync(0);
    const request: SignInRequest = { mode: 'login', email: 'ada@example.com', password: 'pw' };

    const first = flow.signIn(request);
    await expect(flow.signIn(request)).resolves.toEqual({ kind: 'ignored' });
    answer(ADA);

    await expect(first).resolves.toEqual({ kind: 'signed-in' });
    expect(host.callsOf('auth_login')).toHaveLength(1);
  });

  it('opens the dashboard even when the window cannot grow', async () => {
    const host = new FakeHost();
    restoreAnswering(host, [null]);
    host.failWindowOperation('window:set_position', 2, 'window is gone');
    const { flow } = await startFlow(host);
    await vi.advanceTimersByTimeAsync(0);

    void signInAs(host, flow, ADA);
    await vi.advanceTimersByTimeAsync(3000);

    expect(flow.getState()).toMatchObject({ phase: 'ready', user: ADA });
  });
});

describe('signing out', () => {
  it('logs out, clears the dashboard for 620 ms, shrinks back to the card and shows the form', async () => {
    const host = new FakeHost();
    host.position = { x: 300, y: 200 };
    const { flow, phases } = await signedIn(host);
    const signOutAt = performance.now();

    void flow.signOut();
    await vi.advanceTimersByTimeAsync(3000);

    expect(host.callsOf('auth_logout')).toHaveLength(1);
    const after = phases.filter(({ at }) => at >= signOutAt).map(({ phase, at }) => [phase, at - signOutAt]);
    expect(after.slice(0, 2)).toEqual([
      ['clearing-app', 0],
      ['collapsing', 620],
    ]);
    expect(after[2]?.[0]).toBe('login');
    expect(flow.getState()).toMatchObject({ user: null, animateIn: true });
    expect({ position: host.position, size: host.size }).toEqual({
      position: { x: 300, y: 200 },
      size: { width: 390, height: 330 },
    });
    expect(host.resizable).toBe(false);
  });

  it.each([
    ['while the host logs out', 0],
    ['in clearing-app', 300],
    ['in collapsing', 900],
  ])('does nothing when clicked again %s', async (_case, secondClickAfterMs) => {
    const host = new FakeHost();
    const { flow } = await signedIn(host);
    host.handle('auth_logout', () => new Promise((resolve) => setTimeout(() => resolve(null), 50)));
    const collapsesBefore = host.callsOf('window:current_monitor').length;

    void flow.signOut();
    await vi.advanceTimersByTimeAsync(secondClickAfterMs);
    void flow.signOut();
    await vi.advanceTimersByTimeAsync(5000);

    expect(host.callsOf('auth_logout')).toHaveLength(1);
    expect(host.callsOf('window:current_monitor').length - collapsesBefore).toBe(1);
    expect(flow.getState().phase).toBe('login');
  });

  it.each<[string, (host: FakeHost) => void]>([
    ['the host fails to log out', (host) => host.handle('auth_logout', () => {
      throw 'Could not remove the saved session: access denied';
    })],
    ['the window cannot shrink', (host) => host.failWindowOperation('window:set_size', 1, 'window is gone')],
  ])('signs out locally when %s', async (_case, breakHost) => {
    const host = new FakeHost();
    const { flow } = await signedIn(host);
    breakHost(host);

    void flow.signOut();
    await vi.advanceTimersByTimeAsync(5000);

    expect(flow.getState()).toMatchObject({ phase: 'login', user: null });
  });

  it('with reduced motion jumps back to the compact bounds without waiting', async () => {
    const host = new FakeHost();
    host.position = { x: 40, y: 60 };
    const { flow, phases } = await signedIn(host, { reducedMotion: true });
    const positionsBefore = host.callsOf('window:set_position').length;
    const signOutAt = performance.now();

    void flow.signOut();
    await vi.advanceTimersByTimeAsync(100);

    expect(phases.filter(({ at }) => at >= signOutAt).map(({ phase, at }) => [phase, at - signOutAt])).toEqual([
      ['clearing-app', 0],
      ['collapsing', 0],
      ['login', 0],
    ]);
    expect(host.callsOf('window:set_position').length - positionsBefore).toBe(1);
    expect(host.position).toEqual({ x: 40, y: 60 });
  });

  it('ignores a sign-out before the dashboard is shown', async () => {
    const host = new FakeHost();
    restoreAnswering(host, [null]);
    host.handle('auth_logout', () => null);
    const { flow } = await startFlow(host);
    await vi.advanceTimersByTimeAsync(0);
    void signInAs(host, flow, ADA);
    await vi.advanceTimersByTimeAsync(700);
    expect(flow.getState().phase).toBe('expanding');

    void flow.signOut();
    await vi.advanceTimersByTimeAsync(5000);

    expect(host.callsOf('auth_logout')).toHaveLength(0);
    expect(flow.getState().phase).toBe('ready');
  });
});

describe('a session the server ended', () => {
  const ENDED = { message: 'Session is no longer valid, sign in again' };

  it('goes back to the card with the server\'s text, as a sign-out would, without logging out', async () => {
    const host = new FakeHost();
    host.position = { x: 300, y: 200 };
    const { flow, phases } = await signedIn(host);
    const endedAt = performance.now();

    host.emit('session:ended', ENDED);
    await vi.advanceTimersByTimeAsync(3000);

    const after = phases.filter(({ at }) => at >= endedAt).map(({ phase, at }) => [phase, at - endedAt]);
    expect(after.slice(0, 2)).toEqual([
      ['clearing-app', 0],
      ['collapsing', 620],
    ]);
    expect(flow.getState()).toMatchObject({ phase: 'login', user: null, formError: ENDED.message });
    expect(host.callsOf('auth_logout')).toHaveLength(0);
    expect({ position: host.position, size: host.size }).toEqual({ position: { x: 300, y: 200 }, size: { width: 390, height: 330 } });

    void signInAs(host, flow, GRACE);
    await vi.advanceTimersByTimeAsync(5000);
    expect(flow.getState()).toMatchObject({ phase: 'ready', user: GRACE, formError: null });
  });

  it.each<[string, { signedIn: boolean; reach: (flow: SessionFlow) => Promise<void>; collapses: number }]>([
    ['while restoring', { signedIn: false, reach: async () => undefined, collapses: 0 }],
    ['on the sign-in form', { signedIn: false, reach: () => vi.advanceTimersByTimeAsync(0).then(() => undefined), collapses: 0 }],
    ['while signing out', {
      signedIn: true,
      reach: async (flow) => {
        void flow.signOut();
        await vi.advanceTimersByTimeAsync(300);
      },
      collapses: 1,
    }],
  ])('is ignored %s', async (_case, { signedIn: fromDashboard, reach, collapses }) => {
    const host = new FakeHost();
    if (!fromDashboard) restoreAnswering(host, [null]);
    const { flow } = fromDashboard ? await signedIn(host) : await startFlow(host);
    const monitorReadsBefore = fromDashboard ? host.callsOf('window:current_monitor').length : 0;
    await reach(flow);

    host.emit('session:ended', ENDED);
    await vi.advanceTimersByTimeAsync(5000);

    expect(flow.getState()).toMatchObject({ phase: 'login', formError: null });
    expect(host.callsOf('window:current_monitor').length - monitorReadsBefore).toBe(collapses);
  });

  it('stops listening when the root goes away', async () => {
    const host = new FakeHost();
    const { flow } = await signedIn(host);
    expect(host.listenerCount('session:ended')).toBe(1);
    flow.stop();
    expect(host.listenerCount('session:ended')).toBe(0);
  });
});

describe('browser preview', () => {
  it('starts on the sign-in form and never restores', async () => {
    const { flow } = await startFlow(null);
    await vi.advanceTimersByTimeAsync(60_000);

    expect(flow.getState()).toMatchObject({ phase: 'login', formError: null });
  });

  it('refuses to sign in with the native-app sentence', async () => {
    const { flow } = await startFlow(null);

    await expect(flow.signIn({ mode: 'login', email: 'a@b.c', password: 'pw' })).resolves.toEqual({
      kind: 'failed',
      message: 'Account access is available in the native Quarrow app.',
    });
    expect(flow.getState()).toMatchObject({ phase: 'login', user: null });
  });
});
