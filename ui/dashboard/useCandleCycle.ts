import { useEffect, useState } from 'react';
import type { Timers } from '../common/delay';
import type { HostBridge } from '../common/hostBridge';
import type { Candle, TradeRecord } from '../common/hostRecords';
import { shareUnchanged } from '../common/shareUnchanged';
import { startCandleCycle, type CandleQuery } from './candleCycle';

export interface ChartState {
  candles: readonly Candle[];
  trades: readonly TradeRecord[];
  loading: boolean;
  /** Whether the last load failed; its message is not shown. */
  failed: boolean;
  sourceInterval: string;
  /** Loads so far, across cycles, that brought data other than the held data: a new value means fresh data. */
  loads: number;
}

/**
 * The chart data of the current cycle. A new bot, symbol, timeframe or focus time starts a new cycle
 * from `startCandles`; answers of an ended cycle change nothing.
 */
export function useCandleCycle(
  bridge: HostBridge,
  timers: Timers,
  query: CandleQuery,
  startCandles: readonly Candle[],
  interval: string,
): ChartState {
  const [state, setState] = useState<ChartState>(() => ({
    candles: startCandles,
    trades: [],
    loading: true,
    failed: false,
    sourceInterval: interval,
    loads: 0,
  }));
  const { botId, symbol, timeframe, focusTime } = query;

  // A new cycle resets the data in the render that asks for it, so that no render hands the new
  // symbol or timeframe the previous cycle's bars.
  const cycle = JSON.stringify([botId, symbol, timeframe, focusTime]);
  const [shownCycle, setShownCycle] = useState(cycle);
  if (shownCycle !== cycle) {
    setShownCycle(cycle);
    setState((previous) => ({ ...previous, candles: startCandles, trades: [], loading: true, failed: false }));
  }

  useEffect(() => {
    return startCandleCycle(bridge, timers, { botId, symbol, timeframe, focusTime }, (answer) => {
      setState((previous) => {
        if (!answer.ok) return { ...previous, loading: false, failed: true };
        // An answer equal to the held data keeps the state as it is: nothing re-renders or pulses.
        const candles = shareUnchanged(previous.candles, answer.value.candles ?? []);
        const trades = shareUnchanged(previous.trades, answer.value.trades ?? []);
        const sourceInterval = answer.value.sourceInterval ?? previous.sourceInterval;
        const unchanged =
          !previous.loading &&
          !previous.failed &&
          candles === previous.candles &&
          trades === previous.trades &&
          sourceInterval === previous.sourceInterval;
        return unchanged ? previous : { candles, trades, loading: false, failed: false, sourceInterval, loads: previous.loads + 1 };
      });
    });
    // The starting candles are taken from the bot as it is when a cycle starts, not at every poll.
  }, [bridge, timers, botId, symbol, timeframe, focusTime]);

  return state;
}
