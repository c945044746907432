import type { Timeframe } from '../common/hostRecords';

/** A visible range of the time axis in bar units: bar 0 is the oldest, fractions allowed. */
export interface BarRange {
  from: number;
  to: number;
}

export const RESET_VIEW_BARS = 110;
const RIGHT_OFFSET_BARS = 5;

/** The newest 110 bars (or all of fewer) with five empty slots to the right; null without bars. */
export function resetRange(barCount: number): BarRange | null {
  if (barCount < 1) return null;
  const shown = Math.min(barCount, RESET_VIEW_BARS);
  return { from: barCount - shown - 0.5, to: barCount + RIGHT_OFFSET_BARS };
}

/** The range that frames the bars from index `first` to `last` with a margin on either side. */
export function focusRange(first: number, last: number, timeframe: Timeframe): BarRange {
  const span = Math.max(1, last - first + 1);
  const margin = timeframe === '1d' ? 6 : Math.max(12, Math.ceil(span * 1.5));
  return { from: first - margin - 0.5, to: last + margin + 0.5 };
}

/** Whether the view shows the newest bars: no range yet, or its right end at most two bars short. */
export function isAtLiveEdge(range: BarRange | null, previousBarCount: number): boolean {
  return range === null || range.to >= previousBarCount - 2;
}

export interface MenuPosition {
  x: number;
  y: number;
}

const MENU_ROOM_X = 184;
const MENU_ROOM_Y = 54;
const MENU_INSET = 8;

/** Where the context menu opens for a click at `point` in a root of `width` × `height`. */
export function clampMenuPosition(point: MenuPosition, width: number, height: number): MenuPosition {
  // The inset wins over the far bound when the root is too small for the menu.
  return {
    x: Math.max(MENU_INSET, Math.min(point.x, width - MENU_ROOM_X)),
    y: Math.max(MENU_INSET, Math.min(point.y, height - MENU_ROOM_Y)),
  };
}
