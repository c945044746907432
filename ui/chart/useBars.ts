import { useRef } from 'react';
import type { Candle } from '../common/hostRecords';
import { toBars, type Bar } from './bars';

/** The bars of `candles`; a new candle list reuses the bar objects of unchanged candles. */
export function useBars(candles: readonly Candle[]): readonly Bar[] {
  const memo = useRef<{ candles: readonly Candle[]; bars: readonly Bar[] } | null>(null);
  const previous = memo.current;
  if (previous?.candles !== candles) {
    memo.current = { candles, bars: toBars(candles, previous ?? undefined) };
  }
  return memo.current!.bars;
}
