import { delay, pageTimers, Run, type Timers } from '../common/delay';
import { failureText } from '../common/failureText';
import type { HostBridge } from '../common/hostBridge';
import type { AuthUser } from '../common/hostRecords';
import { retryOnSchedule } from '../common/polling';
import { settle, type Result } from '../common/result';
import type { AppPhase } from './appPhase';
import type { SignInRequest } from './signInRules';
import { createWindowChoreography, pageFrameClock, type FrameClock, type WindowChoreography } from './windowChoreography';

export const RESTORING_TEXT = 'Restoring your session';
export const RECONNECTING_TEXT = 'Server unavailable · reconnecting securely';
const RESTORE_FAILURE_FALLBACK = 'Could not restore the saved session';
export const OUTSIDE_HOST_MESSAGE = 'Account access is available in the native Quarrow app.';
const AUTH_FAILURE_FALLBACK = 'Authentication failed. Try again.';

/** Waits before restore attempts 2 to 5; the last one repeats for every later attempt. */
export const RESTORE_RETRY_DELAYS_MS = [1000, 2000, 4000, 8000, 15000] as const;
/** Pause between hiding a view and starting the window animation. */
export const FADE_WAIT_MS = 620;

export interface SessionFlowState {
  phase: AppPhase;
  user: AuthUser | null;
  /** Whether the sign-in form plays its entrance; true once any user has been set. */
  animateIn: boolean;
  restoringText: string;
  /**
   * The sign-in form's first error: the message of a restore that failed for good, or of a session
   * that the server stopped renewing while the dashboard was shown.
   */
  formError: string | null;
}

export interface SessionFlowOptions {
  bridge: HostBridge;
  reducedMotion: boolean;
  timers?: Timers;
  clock?: FrameClock;
}

/** What became of a sign-in: the transition to the dashboard has begun, the host refused, or it was not the time. */
export type SignInOutcome = { kind: 'signed-in' } | { kind: 'failed'; message: string } | { kind: 'ignored' };

function isRetryable(failure: unknown): boolean {
  return typeof failure === 'object' && failure !== null && (failure as { retryable?: unknown }).retryable === true;
}

function authCall(bridge: HostBridge, request: SignInRequest): Promise<AuthUser> {
  if (request.mode === 'register') {
    const { displayName, email, password, inviteCode } = request;
    return bridge.invoke('auth_register', { displayName, email, password, inviteCode });
  }
  const { email, password } = request;
  return bridge.invoke('auth_login', { email, password });
}

/**
 * The root's session state and its choreography: restoring the saved session at start, signing in
 * with the transition to the dashboard and signing out with the transition back to the sign-in card.
 */
export class SessionFlow {
  private state: SessionFlowState;
  private readonly listeners = new Set<() => void>();
  private readonly bridge: HostBridge;
  private readonly reducedMotion: boolean;
  private readonly timers: Timers;
  private readonly windows: WindowChoreography;
  private restoreRun: Run | null = null;
  private stopListening: (() => void) | null = null;
  private signInPending = false;
  private leaving = false;

  constructor({ bridge, reducedMotion, timers = pageTimers, clock = pageFrameClock }: SessionFlowOptions) {
    this.bridge = bridge;
    this.reducedMotion = reducedMotion;
    this.timers = timers;
    this.windows = createWindowChoreography(bridge, { clock, timers });
    this.state = {
      phase: bridge.isInsideHost ? 'restoring' : 'login',
      user: null,
      animateIn: false,
      restoringText: RESTORING_TEXT,
      formError: null,
    };
  }

  readonly getState = (): SessionFlowState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /**
   * Starts restoring the saved session (inside the host, while still restoring, unless a restore
   * runs already) and follows the host's word that the signed-in session has ended.
   */
  start(): void {
    if (!this.bridge.isInsideHost || this.state.phase !== 'restoring' || this.restoreRun !== null) {
      return;
    }
    this.stop();
    this.stopListening = this.bridge.subscribe('session:ended', ({ message }) => void this.endSession(message));
    const run = new Run(this.timers);
    this.restoreRun = run;
    void this.restore(run);
  }

  /** The root has gone away: a running restore stops without touching anything. */
  stop(): void {
    this.restoreRun?.stop();
    this.restoreRun = null;
    this.stopListening?.();
    this.stopListening = null;
  }

  /**
   * Signs in or registers with the values as typed. Accepted once at a time and only on the sign-in
   * screen; a returned user starts the transition to the dashboard.
   */
  readonly signIn = async (request: SignInRequest): Promise<SignInOutcome> => {
    if (this.state.phase !== 'login' || this.signInPending) {
      return { kind: 'ignored' };
    }
    if (!this.bridge.isInsideHost) {
      return { kind: 'failed', message: OUTSIDE_HOST_MESSAGE };
    }
    this.signInPending = true;
    const answer = await settle(() => authCall(this.bridge, request));
    this.signInPending = false;
    if (!answer.ok) {
      return { kind: 'failed', message: failureText(answer.failure, AUTH_FAILURE_FALLBACK) };
    }
    void this.openSignedInSession(answer.value);
    return { kind: 'signed-in' };
  };

  /** The dashboard's sign-out; accepted only while the dashboard is shown, once. */
  readonly signOut = async (): Promise<void> => {
    if (this.state.phase !== 'ready' || this.leaving) {
      return;
    }
    this.leaving = true;
    // The interface signs out locally whatever the host answers.
    await settle(() => this.bridge.invoke('auth_logout'));
    await this.leaveDashboard(null);
  };

  /**
   * The server stopped renewing the session (the host has already forgotten it): back to the
   * sign-in card with the server's text, as after a sign-out.
   */
  private async endSession(message: string): Promise<void> {
    if (this.state.phase !== 'ready' || this.leaving) {
      return;
    }
    this.leaving = true;
    await this.leaveDashboard(message);
  }

  private async leaveDashboard(formError: string | null): Promise<void> {
    this.update({ phase: 'clearing-app' });
    await delay(this.fadeWait(), this.timers);
    this.update({ phase: 'collapsing' });
    await settle(() => this.windows.collapseWindow(!this.reducedMotion));
    this.leaving = false;
    this.update({ user: null, formError, phase: 'login' });
  }

  private async openSignedInSession(user: AuthUser): Promise<void> {
    this.update({ user, animateIn: true, formError: null, phase: 'clearing-login' });
    await delay(this.fadeWait(), this.timers);
    this.update({ phase: 'expanding' });
    // A failed expansion leaves the window where it stopped; the dashboard opens all the same.
    await settle(() => this.windows.expandWindow(!this.reducedMotion));
    this.update({ phase: 'ready' });
  }

  private restore(run: Run): Promise<void> {
    return retryOnSchedule(run, {
      delaysMs: RESTORE_RETRY_DELAYS_MS,
      call: () => this.bridge.invoke('auth_restore'),
      onAnswer: (answer) => {
        if (!answer.ok && isRetryable(answer.failure)) {
          this.update({ restoringText: RECONNECTING_TEXT });
          return 'retry';
        }
        void this.finishRestore(answer, run);
        return 'done';
      },
    });
  }

  private async finishRestore(answer: Result<AuthUser | null>, run: Run): Promise<void> {
    if (!answer.ok) {
      this.update({ formError: failureText(answer.failure, RESTORE_FAILURE_FALLBACK), phase: 'login' });
      return;
    }
    const user = answer.value;
    if (user === null) {
      this.update({ phase: 'login' });
      return;
    }
    this.update({ user, animateIn: true, phase: 'expanding' });
    const expanded = await settle(() => this.windows.expandWindow(false));
    if (!run.active) {
      return;
    }
    this.update(
      expanded.ok
        ? { phase: 'ready' }
        : { user: null, formError: failureText(expanded.failure, RESTORE_FAILURE_FALLBACK), phase: 'login' },
    );
  }

  private fadeWait(): number {
    return this.reducedMotion ? 0 : FADE_WAIT_MS;
  }

  private update(change: Partial<SessionFlowState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) {
      listener();
    }
  }
}
