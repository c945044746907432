import { SIGN_IN_WINDOW } from '../common/hostContract';
import type { MonitorInfo, PhysicalBounds } from '../common/hostRecords';

/** The compact sign-in window in logical pixels; the host opens the window at this size. */
export const SIGN_IN_SIZE = SIGN_IN_WINDOW;
/** Length of an animated window move; also the wait that stands in for it in browser preview. */
export const RESIZE_DURATION_MS = 1120;

export function easeInOutQuint(t: number): number {
  return t < 0.5 ? 16 * t ** 5 : 1 - (-2 * t + 2) ** 5 / 2;
}

/** How far an animation that started at `startTime` has come at `frameTime`, from 0 to 1. */
export function animationProgress(startTime: number, frameTime: number): number {
  return Math.min(Math.max((frameTime - startTime) / RESIZE_DURATION_MS, 0), 1);
}

function interpolate(from: number, to: number, eased: number): number {
  return Math.round(from + (to - from) * eased);
}

/** The whole-pixel bounds of an animation step at `progress` along `easeInOutQuint`. */
export function boundsAt(start: PhysicalBounds, target: PhysicalBounds, progress: number): PhysicalBounds {
  const eased = easeInOutQuint(progress);
  return {
    position: {
      x: interpolate(start.position.x, target.position.x, eased),
      y: interpolate(start.position.y, target.position.y, eased),
    },
    size: {
      width: interpolate(start.size.width, target.size.width, eased),
      height: interpolate(start.size.height, target.size.height, eased),
    },
  };
}

/** The sign-in window centred in the monitor's work area. */
export function centredSignInBounds({ scaleFactor, workArea }: MonitorInfo): PhysicalBounds {
  const width = SIGN_IN_SIZE.width * scaleFactor;
  const height = SIGN_IN_SIZE.height * scaleFactor;
  return {
    position: {
      x: Math.round(workArea.position.x + (workArea.size.width - width) / 2),
      y: Math.round(workArea.position.y + (workArea.size.height - height) / 2),
    },
    size: { width: Math.round(width), height: Math.round(height) },
  };
}

/** Where a collapse goes: back to the bounds before the latest expansion, else the centred card, else nowhere. */
export function collapseTarget(compactBounds: PhysicalBounds | null, monitor: MonitorInfo | null): PhysicalBounds | null {
  return compactBounds ?? (monitor === null ? null : centredSignInBounds(monitor));
}
