/** Cubic-bezier curves and timings shared by the interface's motion components. */
type Bezier = [number, number, number, number];

/** Entrances: the standard curve. */
export const STANDARD_EASE: Bezier = [0.16, 1, 0.3, 1];
/** Views leaving the screen. */
export const EXIT_EASE: Bezier = [0.4, 0, 0.2, 1];
/** The interface's default fade in and out. */
export const DEFAULT_FADE = { duration: 0.3, ease: [0.25, 0.1, 0.35, 1] as Bezier };
