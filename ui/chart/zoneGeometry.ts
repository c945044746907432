import type { RiskZone } from './tradeRules';

/** A zone converted to pixels of the drawing area; a level's pixel is null when it has none. */
export interface ProjectedZone extends RiskZone {
  startX: number;
  endX: number;
  entryY: number;
  stopY: number | null;
  takeProfitY: number | null;
}

export interface Band {
  y: number;
  height: number;
}

/** What the overlay draws for one zone, in pixels. */
export interface ZoneShape {
  x: number;
  width: number;
  labelX: number;
  frame: Band;
  entryY: number;
  /** The area between the target and the entry, with the target line's height. */
  target: { area: Band; lineY: number; labelY: number } | null;
  stop: { area: Band; lineY: number; labelY: number } | null;
}

const MIN_WIDTH = 8;
const LABEL_INSET = 6;
const LABEL_MIN_X = 5;
const TARGET_LABEL_RISE = 4;
const STOP_LABEL_DROP = 11;

function between(a: number, b: number): Band {
  return { y: Math.min(a, b), height: Math.abs(a - b) };
}

export function zoneShape(zone: ProjectedZone): ZoneShape {
  const x = Math.min(zone.startX, zone.endX);
  const levels = [zone.entryY];
  if (zone.stopY !== null) levels.push(zone.stopY);
  if (zone.takeProfitY !== null) levels.push(zone.takeProfitY);
  const top = Math.min(...levels);
  const bottom = Math.max(...levels);
  return {
    x,
    width: Math.max(MIN_WIDTH, Math.abs(zone.endX - zone.startX)),
    labelX: Math.max(LABEL_MIN_X, x + LABEL_INSET),
    frame: { y: top, height: Math.max(1, bottom - top) },
    entryY: zone.entryY,
    target:
      zone.takeProfitY === null
        ? null
        : {
            area: between(zone.takeProfitY, zone.entryY),
            lineY: zone.takeProfitY,
            labelY: zone.takeProfitY - TARGET_LABEL_RISE,
          },
    stop:
      zone.stopY === null
        ? null
        : { area: between(zone.stopY, zone.entryY), lineY: zone.stopY, labelY: zone.stopY + STOP_LABEL_DROP },
  };
}

/** Within this many pixels two positions count as the same. */
const SAME_PIXEL = 1e-6;

/**
 * The offset by which every shape in `next` is the shape at the same place in `previous` moved as a
 * whole, or null when they differ otherwise (another count, size, clamp or any other change).
 */
export function commonShift(previous: readonly ZoneShape[], next: readonly ZoneShape[]): { dx: number; dy: number } | null {
  if (previous.length !== next.length) return null;
  const first = previous[0];
  const firstNext = next[0];
  if (first === undefined || firstNext === undefined) return { dx: 0, dy: 0 };
  const dx = firstNext.x - first.x;
  const dy = firstNext.entryY - first.entryY;
  const same = (a: number, b: number) => Math.abs(a - b) <= SAME_PIXEL;
  const movedX = (a: number, b: number) => same(a + dx, b);
  const movedY = (a: number, b: number) => same(a + dy, b);
  const sameLevel = (a: ZoneShape['target'], b: ZoneShape['target']) =>
    a === null || b === null
      ? a === b
      : movedY(a.area.y, b.area.y) && same(a.area.height, b.area.height) && movedY(a.lineY, b.lineY) && movedY(a.labelY, b.labelY);
  for (let index = 0; index < next.length; index += 1) {
    const a = previous[index]!;
    const b = next[index]!;
    if (
      !movedX(a.x, b.x) ||
      !same(a.width, b.width) ||
      !movedX(a.labelX, b.labelX) ||
      !movedY(a.frame.y, b.frame.y) ||
      !same(a.frame.height, b.frame.height) ||
      !movedY(a.entryY, b.entryY) ||
      !sameLevel(a.target, b.target) ||
      !sameLevel(a.stop, b.stop)
    ) {
      return null;
    }
  }
  return { dx, dy };
}
