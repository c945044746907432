import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createHostBridge } from '../common/hostBridge';
import type { MonitorInfo, PhysicalBounds } from '../common/hostRecords';
import { FakeHost, WORK_AREA_MONITOR, type HostCall } from '../common/testing/fakeHost';
import { createWindowChoreography, type WindowChoreography } from './windowChoreography';
import { RESIZE_DURATION_MS } from './windowGeometry';

/** The choreography of a freshly started page on `host`, or in browser preview without one. */
function choreographyOn(host: FakeHost | null): WindowChoreography {
  return createWindowChoreography(host === null ? createHostBridge(null) : host.bridge());
}

/** Settles `promise` while the fake clock runs, and reports when (on that clock) it settled. */
async function runUntilSettled(promise: Promise<unknown>, limitMs = 10_000) {
  let settled: { at: number; failure?: unknown } | undefined;
  promise.then(
    () => (settled = { at: performance.now() }),
    (failure: unknown) => (settled = { at: performance.now(), failure }),
  );
  for (let elapsed = 0; settled === undefined && elapsed < limitMs; elapsed += 1) {
    await vi.advanceTimersByTimeAsync(1);
  }
  if (settled === undefined) throw new Error(`still running after ${limitMs} ms`);
  return settled;
}

function windowBounds(host: FakeHost): PhysicalBounds {
  return { position: host.position, size: host.size };
}

/** The position and size requests of each animation step, in order. */
function steps(host: FakeHost): Array<{ position: HostCall; size: HostCall }> {
  const positions = host.callsOf('window:set_position');
  const sizes = host.callsOf('window:set_size');
  expect(positions).toHaveLength(sizes.length);
  return positions.map((position, index) => ({ position, size: sizes[index]! }));
}

const TARGET: PhysicalBounds = { position: { x: 0, y: 32 }, size: { width: 1920, height: 1048 } };

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('animateWindowTo', () => {
  // A display frame every 16 ms: each step waits for the host's answers, then for the next frame.
  it.each([{ latencyMs: 0 }, { latencyMs: 40 }, { latencyMs: 150 }])(
    'with a host answering after $latencyMs ms: one step per frame after each answer, ending on target on time',
    async ({ latencyMs }) => {
      const host = new FakeHost();
      host.windowLatencyMs = latencyMs;
      const { animateWindowTo } = choreographyOn(host);
      const start = performance.now();

      const { at: finishedAt, failure } = await runUntilSettled(animateWindowTo(TARGET, true));

      expect(failure).toBeUndefined();
      const stepPeriod = Math.max(1, Math.ceil(latencyMs / 16)) * 16;
      const expectedSteps = RESIZE_DURATION_MS / stepPeriod;
      const taken = steps(host);
      expect(taken.length).toBeGreaterThanOrEqual(Math.floor(expectedSteps) - 1);
      expect(taken.length).toBeLessThanOrEqual(Math.ceil(expectedSteps) + 2);
      taken.forEach(({ position, size }, index) => {
        expect(size.sentAt).toBe(position.sentAt);
        const previous = taken[index - 1];
        if (previous !== undefined) {
          expect(position.sentAt).toBeGreaterThanOrEqual(
            Math.max(previous.position.answeredAt!, previous.size.answeredAt!),
          );
        }
      });
      expect(taken.at(-1)?.position.args).toEqual(TARGET.position);
      expect(taken.at(-1)?.size.args).toEqual(TARGET.size);
      expect(windowBounds(host)).toEqual(TARGET);
      // Reading the start bounds and the last step cost one round trip each, plus a frame or two.
      expect(finishedAt - start).toBeLessThanOrEqual(RESIZE_DURATION_MS + 3 * latencyMs + 2 * 16);
    },
  );

  it('eases in and out: whole-pixel steps that barely move in the first and last tenth', async () => {
    const host = new FakeHost();
    host.position = { x: 100, y: 100 };
    const { animateWindowTo } = choreographyOn(host);
    const start = performance.now();

    await runUntilSettled(animateWindowTo({ position: { x: 1100, y: 100 }, size: host.size }, true));

    const xs = steps(host).map(({ position }) => ({ at: position.sentAt - start, x: position.args?.x as number }));
    expect(xs.every(({ x }) => Number.isInteger(x))).toBe(true);
    expect(xs.map(({ x }) => x)).toEqual([...xs.map(({ x }) => x)].sort((a, b) => a - b));
    const early = xs.filter(({ at }) => at <= RESIZE_DURATION_MS * 0.1);
    const late = xs.filter(({ at }) => at >= RESIZE_DURATION_MS * 0.9 && at < RESIZE_DURATION_MS);
    expect(early.length).toBeGreaterThan(0);
    expect(late.length).toBeGreaterThan(0);
    expect(Math.max(...early.map(({ x }) => x))).toBeLessThanOrEqual(101);
    expect(Math.min(...late.map(({ x }) => x))).toBeGreaterThanOrEqual(1099);
  });

  it('ends at the first failing window call and leaves the window at the last successful step', async () => {
    const host = new FakeHost();
    host.windowLatencyMs = 5;
    host.failWindowOperation('window:set_size', 3, 'window size must be positive');
    const { animateWindowTo } = choreographyOn(host);

    const { failure } = await runUntilSettled(animateWindowTo(TARGET, true));
    await vi.advanceTimersByTimeAsync(2000);

    expect(failure).toBe('window size must be positive');
    expect(host.callsOf('window:set_size')).toHaveLength(4);
    expect(host.callsOf('window:set_position')).toHaveLength(4);
    expect(host.size).toEqual(host.callsOf('window:set_size')[2]?.args);
    expect(host.size).not.toEqual(TARGET.size);
  });

  it('without animation sets the target in one step', async () => {
    const host = new FakeHost();
    const { animateWindowTo } = choreographyOn(host);

    await runUntilSettled(animateWindowTo(TARGET, false));

    expect(steps(host)).toHaveLength(1);
    expect(windowBounds(host)).toEqual(TARGET);
  });
});

describe('expandWindow and collapseWindow', () => {
  it('return the card to where it stood before the latest expansion, also after the user moved it', async () => {
    const host = new FakeHost();
    host.position = { x: 100, y: 140 };
    const { expandWindow, collapseWindow } = choreographyOn(host);

    await runUntilSettled(expandWindow(true));
    expect(windowBounds(host)).toEqual(WORK_AREA_MONITOR.workArea);
    expect(host.resizable).toBe(true);

    await runUntilSettled(collapseWindow(true));
    expect(windowBounds(host)).toEqual({ position: { x: 100, y: 140 }, size: { width: 390, height: 330 } });
    expect(host.resizable).toBe(false);

    host.position = { x: 1320, y: 610 }; // dragged by its title bar
    await runUntilSettled(expandWindow(false));
    await runUntilSettled(collapseWindow(false));
    expect(windowBounds(host)).toEqual({ position: { x: 1320, y: 610 }, size: { width: 390, height: 330 } });
  });

  it('maximizes without a known monitor, and the next collapse unmaximizes before moving back', async () => {
    const host = new FakeHost();
    host.monitor = null;
    host.position = { x: 210, y: 90 };
    const { expandWindow, collapseWindow } = choreographyOn(host);

    await runUntilSettled(expandWindow(true));
    expect(host.maximized).toBe(true);
    expect(host.callsOf('window:set_position')).toHaveLength(0);

    host.size = { width: 1920, height: 1048 }; // what a maximized window reports
    await runUntilSettled(collapseWindow(true));

    const order = host.calls.map((call) => call.operation);
    expect(order.indexOf('window:unmaximize')).toBeLessThan(order.indexOf('window:set_position'));
    expect(host.maximized).toBe(false);
    expect(windowBounds(host)).toEqual({ position: { x: 210, y: 90 }, size: { width: 390, height: 330 } });
  });

  const monitor = (scaleFactor: number, x: number, y: number, width: number, height: number): MonitorInfo => ({
    ...WORK_AREA_MONITOR,
    scaleFactor,
    workArea: { position: { x, y }, size: { width, height } },
  });

  it.each<[string, MonitorInfo, PhysicalBounds]>([
    ['scale 1', monitor(1, 0, 32, 1920, 1048), { position: { x: 765, y: 391 }, size: { width: 390, height: 330 } }],
    ['scale 1.25, fractional card', monitor(1.25, 0, 0, 1920, 1032), { position: { x: 716, y: 310 }, size: { width: 488, height: 413 } }],
    ['scale 2, second monitor', monitor(2, 3840, 50, 2560, 1390), { position: { x: 4730, y: 415 }, size: { width: 780, height: 660 } }],
  ])('collapse without an earlier expansion centres the card in the work area (%s)', async (_case, current, expected) => {
    const host = new FakeHost();
    host.position = { x: 0, y: 0 };
    host.size = { width: 1920, height: 1080 };
    host.monitor = current;
    const { collapseWindow } = choreographyOn(host);

    await runUntilSettled(collapseWindow(false));

    expect(windowBounds(host)).toEqual(expected);
  });

  it('collapse with neither compact bounds nor a monitor only makes the window fixed-size', async () => {
    const host = new FakeHost();
    host.monitor = null;
    host.resizable = true;
    const { collapseWindow } = choreographyOn(host);

    await runUntilSettled(collapseWindow(true));

    expect(host.callsOf('window:set_position')).toHaveLength(0);
    expect(host.resizable).toBe(false);
  });

  it.each([
    { animated: true, waitMs: 1120 },
    { animated: false, waitMs: 0 },
  ])('in browser preview only waits (animated: $animated, $waitMs ms)', async ({ animated, waitMs }) => {
    const { expandWindow, collapseWindow } = choreographyOn(null);

    for (const move of [expandWindow, collapseWindow]) {
      const start = performance.now();
      const { at, failure } = await runUntilSettled(move(animated));
      expect(failure).toBeUndefined();
      expect(at - start).toBe(waitMs);
    }
  });
});
