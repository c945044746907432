import { hostWindow, isInsideHost } from '../common/hostBridge';
import type { MonitorInfo, PhysicalBounds } from '../common/hostRecords';
import { delay } from '../common/delay';

/** The compact sign-in window, in logical pixels. */
export const SIGN_IN_WIDTH = 390;
export const SIGN_IN_HEIGHT = 330;
/** Length of an animated window move; also the wait that stands in for it in browser preview. */
export const RESIZE_DURATION_MS = 1120;

// Where the window stood just before the latest expansion; each collapse returns there.
let compactBounds: PhysicalBounds | null = null;

export function easeInOutQuint(t: number): number {
  return t < 0.5 ? 16 * t ** 5 : 1 - (-2 * t + 2) ** 5 / 2;
}

function interpolate(from: number, to: number, eased: number): number {
  return Math.round(from + (to - from) * eased);
}

function setBounds({ position, size }: PhysicalBounds): Promise<unknown> {
  return Promise.all([hostWindow.setPosition(position), hostWindow.setSize(size)]);
}

/**
 * Moves and resizes the window to `target`. Animated, it takes one step per display frame along
 * `easeInOutQuint` for RESIZE_DURATION_MS; each step waits for the host before the next frame is
 * requested, so a slow host gives fewer, larger steps, and the last step lands exactly on `target`.
 * The first failing window call ends the animation with that failure.
 */
export async function animateWindowTo(target: PhysicalBounds, animated: boolean): Promise<void> {
  const [startPosition, startSize] = await Promise.all([hostWindow.outerPosition(), hostWindow.innerSize()]);
  if (!animated) {
    await setBounds(target);
    return;
  }
  const startTime = performance.now();
  await new Promise<void>((resolve, reject) => {
    const step = (frameTime: number) => {
      const progress = Math.min(Math.max((frameTime - startTime) / RESIZE_DURATION_MS, 0), 1);
      const eased = easeInOutQuint(progress);
      const bounds: PhysicalBounds = {
        position: {
          x: interpolate(startPosition.x, target.position.x, eased),
          y: interpolate(startPosition.y, target.position.y, eased),
        },
        size: {
          width: interpolate(startSize.width, target.size.width, eased),
          height: interpolate(startSize.height, target.size.height, eased),
        },
      };
      setBounds(bounds).then(() => {
        if (progress < 1) {
          requestAnimationFrame(step);
        } else {
          resolve();
        }
      }, reject);
    };
    requestAnimationFrame(step);
  });
}

/** Grows the window to the monitor's work area, remembering where the compact window stood. */
export async function expandWindow(animated: boolean): Promise<void> {
  if (!isInsideHost) {
    await delay(animated ? RESIZE_DURATION_MS : 0);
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

/** The sign-in window centred in the monitor's work area. */
export function centredSignInBounds({ scaleFactor, workArea }: MonitorInfo): PhysicalBounds {
  const width = SIGN_IN_WIDTH * scaleFactor;
  const height = SIGN_IN_HEIGHT * scaleFactor;
  return {
    position: {
      x: Math.round(workArea.position.x + (workArea.size.width - width) / 2),
      y: Math.round(workArea.position.y + (workArea.size.height - height) / 2),
    },
    size: { width: Math.round(width), height: Math.round(height) },
  };
}

/** Shrinks the window back to the compact bounds, or to the centred sign-in card without them. */
export async function collapseWindow(animated: boolean): Promise<void> {
  if (!isInsideHost) {
    await delay(animated ? RESIZE_DURATION_MS : 0);
    return;
  }
  const monitor = await hostWindow.currentMonitor();
  if (await hostWindow.isMaximized()) {
    await hostWindow.unmaximize();
  }
  const target = compactBounds ?? (monitor === null ? null : centredSignInBounds(monitor));
  if (target !== null) {
    await animateWindowTo(target, animated);
  }
  await hostWindow.setResizable(false);
}
