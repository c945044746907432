import { useEffect, useState } from 'react';
import type { Timers } from '../common/delay';
import { formatUpdatedAgo } from '../common/format';

/** How often the label reads the clock again. */
export const FRESHNESS_TICK_MS = 15_000;

export interface FreshnessLabelProps {
  /** The time of the newest data in milliseconds since the epoch, or null. */
  timeMs: number | null;
  now: () => number;
  timers: Timers;
}

/** "Updated …" of `timeMs`, kept true by its own clock while nothing else renders. */
export function FreshnessLabel({ timeMs, now, timers }: FreshnessLabelProps) {
  const [, setTicks] = useState(0);
  useEffect(() => {
    let handle: unknown;
    const tick = () => {
      handle = timers.setTimeout(() => {
        setTicks((ticks) => ticks + 1);
        tick();
      }, FRESHNESS_TICK_MS);
    };
    tick();
    return () => timers.clearTimeout(handle);
  }, [timers]);
  return <span className="chart-footer__freshness">{formatUpdatedAgo(timeMs, now())}</span>;
}
