/** The page's timer functions, handed in so that tests can run them on a fake clock. */
export interface Timers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/** The page's own timers, looked up at every call so that a clock installed later is used. */
export const pageTimers: Timers = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof globalThis.setTimeout>),
};

/** Resolves after `ms` milliseconds. */
export function delay(ms: number, timers: Timers): Promise<void> {
  return new Promise((resolve) => timers.setTimeout(resolve, ms));
}

/**
 * A piece of work that its owner can stop: after `stop` it is no longer `active` and its waits end at
 * once with `false`, so a loop that checks after every wait and every answer ends without acting.
 */
export class Run {
  private running = true;
  private readonly wakers = new Set<() => void>();

  constructor(private readonly timers: Timers) {}

  get active(): boolean {
    return this.running;
  }

  /** Resolves with true after `ms`, or with false as soon as the run stops (at once when it has). */
  wait(ms: number): Promise<boolean> {
    if (!this.running) {
      return Promise.resolve(false);
    }
    return new Promise((resolve) => {
      const wake = () => {
        this.timers.clearTimeout(handle);
        this.wakers.delete(wake);
        resolve(false);
      };
      const handle = this.timers.setTimeout(() => {
        this.wakers.delete(wake);
        resolve(true);
      }, ms);
      this.wakers.add(wake);
    });
  }

  stop(): void {
    this.running = false;
    for (const wake of [...this.wakers]) {
      wake();
    }
  }
}
