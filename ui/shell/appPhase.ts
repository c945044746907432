/** The root's phase; it also names the frame's style class `app-frame--<phase>`. */
export type AppPhase =
  | 'restoring'
  | 'login'
  | 'clearing-login'
  | 'expanding'
  | 'ready'
  | 'clearing-app'
  | 'collapsing';

/** Phases shown in the small sign-in window; the others fill the work area. */
const COMPACT_PHASES: readonly AppPhase[] = ['restoring', 'login', 'clearing-login', 'collapsing'];

/** Phases in which the sign-in surface shows its highlight lines along the top and left edges. */
const EDGE_LINE_PHASES: readonly AppPhase[] = ['login', 'clearing-login', 'collapsing'];

/** The frame's data attributes that the style sheet keys its looks to, present only when set. */
export function frameLook(phase: AppPhase): { 'data-compact'?: ''; 'data-edge-lines'?: '' } {
  return {
    ...(COMPACT_PHASES.includes(phase) ? { 'data-compact': '' } : {}),
    ...(EDGE_LINE_PHASES.includes(phase) ? { 'data-edge-lines': '' } : {}),
  };
}
