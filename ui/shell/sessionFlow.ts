import { delay } from '../common/delay';
import { failureText } from './failureText';
import { invoke } from '../common/hostBridge';
import type { AuthUser } from '../common/hostRecords';
import { collapseWindow, expandWindow } from './windowChoreography';

export type AppPhase =
  | 'restoring'
  | 'login'
  | 'clearing-login'
  | 'expanding'
  | 'ready'
  | 'clearing-app'
  | 'collapsing';

/** Phases shown in the small sign-in window; the others fill the work area. */
export const COMPACT_PHASES: ReadonlySet<AppPhase> = new Set(['restoring', 'login', 'clearing-login', 'collapsing']);

export const RESTORING_TEXT = 'Restoring your session';
export const RECONNECTING_TEXT = 'Server unavailable · reconnecting securely';
const RESTORE_FAILURE_FALLBACK = 'Could not restore the saved session';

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
  /** Message of a restore that failed for good, shown as the sign-in form's first error. */
  restoreFailure: string | null;
}

export interface SessionFlowOptions {
  insideHost: boolean;
  reducedMotion: boolean;
}

function isRetryable(failure: unknown): boolean {
  return typeof failure === 'object' && failure !== null && (failure as { retryable?: unknown }).retryable === true;
}

/**
 * The root's session state and its choreography: restoring the saved session at start, the
 * sign-in transition to the dashboard and the sign-out transition back to the sign-in card.
 */
export class SessionFlow {
  private state: SessionFlowState;
  private readonly listeners = new Set<() => void>();
  private readonly options: SessionFlowOptions;
  private restoreRun: { active: boolean } | null = null;
  private logoutPending = false;

  constructor(options: SessionFlowOptions) {
    this.options = options;
    this.state = {
      phase: options.insideHost ? 'restoring' : 'login',
      user: null,
      animateIn: false,
      restoringText: RESTORING_TEXT,
      restoreFailure: null,
    };
  }

  readonly getState = (): SessionFlowState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Starts restoring the saved session (inside the host, while still restoring). */
  start(): void {
    if (!this.options.insideHost || this.state.phase !== 'restoring') {
      return;
    }
    this.stop();
    const run = { active: true };
    this.restoreRun = run;
    void this.restore(run);
  }

  /** The root has gone away: a running restore stops without touching anything. */
  stop(): void {
    if (this.restoreRun !== null) {
      this.restoreRun.active = false;
      this.restoreRun = null;
    }
  }

  /** The sign-in form reports a user; accepted only on the sign-in screen. */
  readonly signIn = async (user: AuthUser): Promise<void> => {
    if (this.state.phase !== 'login') {
      return;
    }
    this.update({ user, animateIn: true, restoreFailure: null, phase: 'clearing-login' });
    await delay(this.fadeWait());
    this.update({ phase: 'expanding' });
    // A failed expansion leaves the window where it stopped; the dashboard opens all the same.
    await expandWindow(!this.options.reducedMotion).catch(() => undefined);
    this.update({ phase: 'ready' });
  };

  /** The dashboard's sign-out; accepted only while the dashboard is shown, once. */
  readonly signOut = async (): Promise<void> => {
    if (this.state.phase !== 'ready' || this.logoutPending) {
      return;
    }
    this.logoutPending = true;
    // The interface signs out locally whatever the host answers.
    await invoke('auth_logout').catch(() => undefined);
    this.logoutPending = false;
    this.update({ phase: 'clearing-app' });
    await delay(this.fadeWait());
    this.update({ phase: 'collapsing' });
    await collapseWindow(!this.options.reducedMotion).catch(() => undefined);
    this.update({ user: null, phase: 'login' });
  };

  private async restore(run: { active: boolean }): Promise<void> {
    for (let attempt = 0; ; attempt += 1) {
      let user: AuthUser | null;
      try {
        user = await invoke('auth_restore');
      } catch (failure) {
        if (!run.active) {
          return;
        }
        if (!isRetryable(failure)) {
          this.update({ restoreFailure: failureText(failure, RESTORE_FAILURE_FALLBACK), phase: 'login' });
          return;
        }
        this.update({ restoringText: RECONNECTING_TEXT });
        await delay(RESTORE_RETRY_DELAYS_MS[Math.min(attempt, RESTORE_RETRY_DELAYS_MS.length - 1)] ?? 0);
        if (!run.active) {
          return;
        }
        continue;
      }
      if (!run.active) {
        return;
      }
      if (user === null) {
        this.update({ phase: 'login' });
        return;
      }
      await this.openRestoredSession(user, run);
      return;
    }
  }

  private async openRestoredSession(user: AuthUser, run: { active: boolean }): Promise<void> {
    this.update({ user, animateIn: true, phase: 'expanding' });
    try {
      await expandWindow(false);
    } catch (failure) {
      if (run.active) {
        this.update({ user: null, restoreFailure: failureText(failure, RESTORE_FAILURE_FALLBACK), phase: 'login' });
      }
      return;
    }
    if (run.active) {
      this.update({ phase: 'ready' });
    }
  }

  private fadeWait(): number {
    return this.options.reducedMotion ? 0 : FADE_WAIT_MS;
  }

  private update(change: Partial<SessionFlowState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) {
      listener();
    }
  }
}
