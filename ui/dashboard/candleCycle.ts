/** One candle cycle of the workspace's chart: load now and every 30 s until the cycle ends. */
import type { Timers } from '../common/delay';
import type { HostBridge } from '../common/hostBridge';
import type { ChartData, Timeframe } from '../common/hostRecords';
import { startPolling } from '../common/polling';
import type { Result } from '../common/result';

export const CANDLE_INTERVAL_MS = 30_000;
export const OUTSIDE_HOST_CHART_MESSAGE = 'Interactive charts are available in the native Quarrow app.';

export interface CandleQuery {
  botId: string;
  symbol: string;
  timeframe: Timeframe;
  focusTime: number | null;
}

/** Starts the cycle; answers arrive in `onAnswer` until the returned stop function is called. */
export function startCandleCycle(
  bridge: HostBridge,
  timers: Timers,
  query: CandleQuery,
  onAnswer: (answer: Result<ChartData>) => void,
): () => void {
  const call = (): Promise<ChartData> =>
    bridge.isInsideHost
      ? bridge.invoke('get_trading_candles', query)
      : Promise.reject(new Error(OUTSIDE_HOST_CHART_MESSAGE));
  return startPolling({ intervalMs: CANDLE_INTERVAL_MS, call, onAnswer }, timers);
}
