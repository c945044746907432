/** Cubic-bezier curves and timings shared by the motion components and, as custom properties, the style sheet. */
type Bezier = [number, number, number, number];

/** Entrances: the standard curve. */
export const STANDARD_EASE: Bezier = [0.16, 1, 0.3, 1];
/** Views leaving the screen. */
export const EXIT_EASE: Bezier = [0.4, 0, 0.2, 1];
/** The window frame's rounding and the browser preview's frame resize. */
export const FRAME_EASE: Bezier = [0.76, 0, 0.24, 1];
/** The interface's default fade in and out. */
export const DEFAULT_FADE = { duration: 0.3, ease: [0.25, 0.1, 0.35, 1] as Bezier };

function cubicBezier([x1, y1, x2, y2]: Bezier): string {
  return `cubic-bezier(${x1}, ${y1}, ${x2}, ${y2})`;
}

/** The curves that the style sheet uses, as the custom properties through which it reads them. */
export function easeCustomProperties(): Record<`--ease-${string}`, string> {
  return {
    '--ease-standard': cubicBezier(STANDARD_EASE),
    '--ease-frame': cubicBezier(FRAME_EASE),
    '--ease-fade': cubicBezier(DEFAULT_FADE.ease),
  };
}
