import { delay, pageTimers, type Timers } from '../common/delay';
import type { HostBridge } from '../common/hostBridge';
import type { PhysicalBounds } from '../common/hostRecords';
import { animationProgress, boundsAt, collapseTarget, RESIZE_DURATION_MS } from './windowGeometry';

/** The display's frame clock: a monotonic time and a request for the next frame with its time stamp. */
export interface FrameClock {
  now(): number;
  requestFrame(callback: (frameTime: number) => void): void;
}

/** The page's own frame clock, looked up at every call so that a clock installed later is used. */
export const pageFrameClock: FrameClock = {
  now: () => performance.now(),
  requestFrame: (callback) => {
    requestAnimationFrame(callback);
  },
};

export interface WindowChoreography {
  /**
   * Moves and resizes the window to `target`. Animated, it takes one step per display frame for
   * RESIZE_DURATION_MS; each step waits for the host before the next frame is requested, so a slow
   * host gives fewer, larger steps, and the last step lands exactly on `target`. The first failing
   * window call ends the animation with that failure.
   */
  animateWindowTo(target: PhysicalBounds, animated: boolean): Promise<void>;
  /** Grows the window to the monitor's work area, remembering where the compact window stood. */
  expandWindow(animated: boolean): Promise<void>;
  /** Shrinks the window back to the compact bounds, or to the centred sign-in card without them. */
  collapseWindow(animated: boolean): Promise<void>;
}

/** The window moves of one page, over `bridge`; in browser preview they only wait as long as a move would take. */
export function createWindowChoreography(
  bridge: HostBridge,
  { clock, timers }: { clock: FrameClock; timers: Timers } = { clock: pageFrameClock, timers: pageTimers },
): WindowChoreography {
  const hostWindow = bridge.window;
  // Where the window stood just before the latest expansion; each collapse returns there.
  let compactBounds: PhysicalBounds | null = null;

  const setBounds = ({ position, size }: PhysicalBounds) =>
    Promise.all([hostWindow.setPosition(position), hostWindow.setSize(size)]);

  async function animateWindowTo(target: PhysicalBounds, animated: boolean): Promise<void> {
    const [position, size] = await Promise.all([hostWindow.outerPosition(), hostWindow.innerSize()]);
    if (!animated) {
      await setBounds(target);
      return;
    }
    const start: PhysicalBounds = { position, size };
    const startTime = clock.now();
    await new Promise<void>((resolve, reject) => {
      const step = (frameTime: number) => {
        const progress = animationProgress(startTime, frameTime);
        setBounds(boundsAt(start, target, progress)).then(() => {
          if (progress < 1) {
            clock.requestFrame(step);
          } else {
            resolve();
          }
        }, reject);
      };
      clock.requestFrame(step);
    });
  }

  async function expandWindow(animated: boolean): Promise<void> {
    if (!bridge.isInsideHost) {
      await delay(animated ? RESIZE_DURATION_MS : 0, timers);
      return;
    }
    const [monitor, position, size] = await Promise.all([
      hostWindow.currentMonitor(),
      hostWindow.outerPosition(),
      hostWindow.innerSize(),
    ]);
    compactBounds = { position, size };
    await hostWindow.setResizable(true);
    if (monitor === null) {
      await hostWindow.maximize();
      return;
    }
    await animateWindowTo(monitor.workArea, animated);
  }

  async function collapseWindow(animated: boolean): Promise<void> {
    if (!bridge.isInsideHost) {
      await delay(animated ? RESIZE_DURATION_MS : 0, timers);
      return;
    }
    const monitor = await hostWindow.currentMonitor();
    if (await hostWindow.isMaximized()) {
      await hostWindow.unmaximize();
    }
    const target = collapseTarget(compactBounds, monitor);
    if (target !== null) {
      await animateWindowTo(target, animated);
    }
    await hostWindow.setResizable(false);
  }

  return { animateWindowTo, expandWindow, collapseWindow };
}
