import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pageTimers } from '../common/delay';
import { createHostBridge } from '../common/hostBridge';
import type { ChartData } from '../common/hostRecords';
import type { Result } from '../common/result';
import { startCandleCycle, OUTSIDE_HOST_CHART_MESSAGE } from './candleCycle';
import { PendingHost } from '../common/testing/pendingHost';

const QUERY = { botId: 'v2', symbol: 'ES=F', timeframe: '5m', focusTime: 1741616000 } as const;
const DATA: ChartData = { candles: [], trades: [], sourceInterval: '1m' };

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('a candle cycle', () => {
  it('loads at once with the query and every 30 s; after it ends, answers are dropped and loads stop', async () => {
    const host = new PendingHost();
    const answers: Result<ChartData>[] = [];
    const stop = startCandleCycle(host.bridge(), pageTimers, QUERY, (answer) => answers.push(answer));
    await vi.advanceTimersByTimeAsync(0);
    expect(host.callsOf('get_trading_candles').map((call) => call.args)).toEqual([QUERY]);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(host.callsOf('get_trading_candles')).toHaveLength(2);

    host.callsOf('get_trading_candles')[0]!.resolve(DATA);
    await vi.advanceTimersByTimeAsync(0);
    stop();
    host.callsOf('get_trading_candles')[1]!.reject('Could not load chart data');
    await vi.advanceTimersByTimeAsync(90_000);
    expect(answers).toEqual([{ ok: true, value: DATA }]);
    expect(host.callsOf('get_trading_candles')).toHaveLength(2);
  });

  it('outside the host fails every load with its sentence', async () => {
    const answers: Result<ChartData>[] = [];
    const stop = startCandleCycle(createHostBridge(null), pageTimers, QUERY, (answer) => answers.push(answer));
    await vi.advanceTimersByTimeAsync(30_000);
    stop();
    expect(answers).toEqual([
      { ok: false, failure: new Error(OUTSIDE_HOST_CHART_MESSAGE) },
      { ok: false, failure: new Error(OUTSIDE_HOST_CHART_MESSAGE) },
    ]);
  });
});
