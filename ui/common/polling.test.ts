import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pageTimers, Run } from './delay';
import { retryOnSchedule, startPolling } from './polling';
import type { Result } from './result';

/** A call whose answers the test gives by hand, in any order. */
function scriptedCall() {
  const pending: Array<{ sentAt: number; answer: (value: string) => void; fail: (failure: unknown) => void }> = [];
  const call = () =>
    new Promise<string>((resolve, reject) => pending.push({ sentAt: Date.now(), answer: resolve, fail: reject }));
  return { call, pending };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('startPolling', () => {
  it.each([
    { intervalMs: 3000, runForMs: 9000, sentAt: [0, 3000, 6000, 9000] },
    { intervalMs: 30_000, runForMs: 59_999, sentAt: [0, 30_000] },
  ])('calls at once and then every $intervalMs ms, whether or not the calls answer', async ({ intervalMs, runForMs, sentAt }) => {
    const { call, pending } = scriptedCall();
    const stop = startPolling({ intervalMs, call, onAnswer: () => undefined }, pageTimers);

    await vi.advanceTimersByTimeAsync(runForMs);

    expect(pending.map((request) => request.sentAt)).toEqual(sentAt);
    stop();
  });

  it('hands over answers in the order they arrive, failures as values, the last to arrive last', async () => {
    const { call, pending } = scriptedCall();
    const answers: Array<Result<string>> = [];
    const stop = startPolling({ intervalMs: 1000, call, onAnswer: (answer) => answers.push(answer) }, pageTimers);
    await vi.advanceTimersByTimeAsync(2000);

    pending[1]!.answer('second');
    pending[2]!.fail('Could not load trading data');
    pending[0]!.answer('first, late');
    await vi.advanceTimersByTimeAsync(0);

    expect(answers).toEqual([
      { ok: true, value: 'second' },
      { ok: false, failure: 'Could not load trading data' },
      { ok: true, value: 'first, late' },
    ]);
    stop();
  });

  it('counts a call that throws at once as a failed answer and keeps polling', async () => {
    const answers: Array<Result<string>> = [];
    const call = vi.fn((): Promise<string> => {
      throw new Error('no bridge');
    });
    const stop = startPolling({ intervalMs: 1000, call, onAnswer: (answer) => answers.push(answer) }, pageTimers);

    await vi.advanceTimersByTimeAsync(1000);

    expect(call).toHaveBeenCalledTimes(2);
    expect(answers.map((answer) => answer.ok)).toEqual([false, false]);
    stop();
  });

  it('after stop: no further call, answers still in flight are discarded unread', async () => {
    const { call, pending } = scriptedCall();
    const onAnswer = vi.fn();
    const stop = startPolling({ intervalMs: 1000, call, onAnswer }, pageTimers);
    await vi.advanceTimersByTimeAsync(1500);

    stop();
    pending[0]!.answer('late answer');
    pending[1]!.fail('late failure');
    await vi.advanceTimersByTimeAsync(10_000);

    expect(pending).toHaveLength(2);
    expect(onAnswer).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('retryOnSchedule', () => {
  const SCHEDULE = [1000, 2000, 4000] as const;

  it.each([
    { answersBeforeDone: 1, waits: [] },
    { answersBeforeDone: 3, waits: [1000, 2000] },
    { answersBeforeDone: 6, waits: [1000, 2000, 4000, 4000, 4000] },
  ])('waits for each answer, then the next delay of the schedule, the last repeating ($answersBeforeDone calls)', async ({ answersBeforeDone, waits }) => {
    const sentAt: number[] = [];
    const run = new Run(pageTimers);
    const finished = retryOnSchedule(run, {
      delaysMs: SCHEDULE,
      call: async () => {
        sentAt.push(Date.now());
        // Each answer takes 100 ms; the wait starts once it has arrived.
        await new Promise((resolve) => setTimeout(resolve, 100));
        return sentAt.length;
      },
      onAnswer: (answer) => (answer.ok && answer.value >= answersBeforeDone ? 'done' : 'retry'),
    });

    await vi.advanceTimersByTimeAsync(60_000);
    await finished;

    expect(sentAt.slice(1).map((at, index) => at - sentAt[index]! - 100)).toEqual(waits);
  });

  it.each([
    ['during a wait', 500, 'retry'],
    ['while a call has not answered', 0, 'pending'],
  ])('stopping the run %s ends it without another call or reading the answer', async (_case, stopAfterMs, first) => {
    let answer: (value: string) => void = () => undefined;
    const call = vi.fn(() =>
      first === 'retry' ? Promise.reject('unreachable') : new Promise<string>((resolve) => (answer = resolve)),
    );
    const onAnswer = vi.fn((): 'retry' => 'retry');
    const run = new Run(pageTimers);
    const finished = retryOnSchedule(run, { delaysMs: SCHEDULE, call, onAnswer });
    await vi.advanceTimersByTimeAsync(stopAfterMs);
    const answersBefore = onAnswer.mock.calls.length;

    run.stop();
    answer('late');
    await vi.advanceTimersByTimeAsync(60_000);

    await expect(finished).resolves.toBeUndefined();
    expect(call).toHaveBeenCalledTimes(1);
    expect(onAnswer).toHaveBeenCalledTimes(answersBefore);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('Run', () => {
  it.each([
    ['runs its wait out', false, true, 1000],
    ['is stopped during the wait', true, false, 400],
  ])('a wait resolves with whether the run %s, and when', async (_case, stopEarly, expected, endedAt) => {
    const run = new Run(pageTimers);
    let result: { value: boolean; at: number } | undefined;
    void run.wait(1000).then((value) => (result = { value, at: Date.now() }));

    await vi.advanceTimersByTimeAsync(400);
    if (stopEarly) run.stop();
    await vi.advanceTimersByTimeAsync(1000);

    expect(result).toEqual({ value: expected, at: endedAt });
  });

  it('a stopped run waits no more', async () => {
    const run = new Run(pageTimers);
    run.stop();

    await expect(run.wait(60_000)).resolves.toBe(false);
    expect(run.active).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });
});
