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
