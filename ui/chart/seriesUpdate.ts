import type { Bar } from './bars';

/**
 * How to bring the series from `held` to `bars`: nothing, `update` of the tail (the newest held bar
 * changed and/or bars appended after it), or a full replace for anything else.
 */
export type SeriesUpdate = { kind: 'none' } | { kind: 'tail'; bars: Bar[] } | { kind: 'full' };

function sameBar(a: Bar, b: Bar): boolean {
  return (
    a === b || (a.time === b.time && a.open === b.open && a.high === b.high && a.low === b.low && a.close === b.close)
  );
}

export function planSeriesUpdate(held: readonly Bar[], bars: readonly Bar[]): SeriesUpdate {
  if (held.length === 0 || bars.length < held.length) {
    return held.length === 0 && bars.length === 0 ? { kind: 'none' } : { kind: 'full' };
  }
  let first = 0;
  // Unchanged bars usually keep their objects.
  while (first < held.length && held[first] === bars[first]) first += 1;
  while (first < held.length && sameBar(held[first]!, bars[first]!)) first += 1;
  if (first === bars.length) return { kind: 'none' };
  const newestHeld = held.length - 1;
  if (first < newestHeld || (first === newestHeld && bars[first]!.time !== held[first]!.time)) {
    return { kind: 'full' };
  }
  return { kind: 'tail', bars: bars.slice(first) };
}
