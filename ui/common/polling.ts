import { Run, type Timers } from './delay';
import { settle, type Result } from './result';

export interface PollingOptions<T> {
  intervalMs: number;
  call: () => Promise<T>;
  /** Receives every answer in the order the answers arrive; never after the poll was stopped. */
  onAnswer: (answer: Result<T>) => void;
}

/**
 * Calls at once and then every `intervalMs` on a fixed timer, whether or not the previous call has
 * answered. Returns the stop function; answers that arrive after it are discarded unread.
 */
export function startPolling<T>({ intervalMs, call, onAnswer }: PollingOptions<T>, timers: Timers): () => void {
  const run = new Run(timers);
  const fire = () => {
    void settle(call).then((answer) => {
      if (run.active) onAnswer(answer);
    });
  };
  void (async () => {
    do {
      fire();
    } while (await run.wait(intervalMs));
  })();
  return () => run.stop();
}

export interface RetryOptions<T> {
  /** The wait before the second, third, … call; the last entry repeats for every later call. */
  delaysMs: readonly number[];
  call: () => Promise<T>;
  /** Decides whether to call again; not called once `run` has stopped. */
  onAnswer: (answer: Result<T>) => 'retry' | 'done';
}

/**
 * Calls, waits for the answer, and while `onAnswer` asks for it calls again after the next delay of
 * the schedule. Ends when `onAnswer` is done or `run` stops, discarding an answer that arrives after.
 */
export async function retryOnSchedule<T>(run: Run, { delaysMs, call, onAnswer }: RetryOptions<T>): Promise<void> {
  for (let attempt = 0; run.active; attempt += 1) {
    const answer = await settle(call);
    if (!run.active || onAnswer(answer) === 'done') {
      return;
    }
    const wait = delaysMs[Math.min(attempt, delaysMs.length - 1)] ?? 0;
    if (!(await run.wait(wait))) {
      return;
    }
  }
}
