import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pageTimers } from '../common/delay';
import type { Candle, Timeframe } from '../common/hostRecords';
import { trade } from '../common/testing/fixtures';
import { PendingHost } from '../common/testing/pendingHost';
import { useCandleCycle } from './useCandleCycle';

const bar = (minute: number): Candle => ({ time: `2025-03-10T14:${String(minute).padStart(2, '0')}:00Z`, open: 1, high: 2, low: 0.5, close: 1.5 });
const SNAPSHOT_BARS = [bar(0), bar(1)];

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

function renderCycle(host: PendingHost) {
  const bridge = host.bridge();
  return renderHook(
    ({ symbol, timeframe, start }: { symbol: string; timeframe: Timeframe; start: Candle[] }) =>
      useCandleCycle(bridge, pageTimers, { botId: 'v2', symbol, timeframe, focusTime: null }, start, '1m'),
    { initialProps: { symbol: 'ES=F', timeframe: '1m' as Timeframe, start: SNAPSHOT_BARS } },
  );
}

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));

describe('the chart data of a cycle', () => {
  it('starts from the snapshot bars, takes a load, and keeps it when a later load fails', async () => {
    const host = new PendingHost();
    const { result } = renderCycle(host);
    expect(result.current).toMatchObject({ candles: SNAPSHOT_BARS, trades: [], loading: true, failed: false, sourceInterval: '1m', loads: 0 });

    await flush();
    host.last('get_trading_candles').resolve({ candles: [bar(5)], trades: [trade('2025-03-10T14:05:00Z')], sourceInterval: '5s' });
    await flush();
    expect(result.current).toMatchObject({ candles: [bar(5)], loading: false, failed: false, sourceInterval: '5s', loads: 1 });

    await act(() => vi.advanceTimersByTimeAsync(30_000));
    host.last('get_trading_candles').reject('Could not load chart data');
    await flush();
    expect(result.current).toMatchObject({ candles: [bar(5)], loading: false, failed: true, sourceInterval: '5s', loads: 1 });
    expect(result.current.trades).toHaveLength(1);

    await act(() => vi.advanceTimersByTimeAsync(30_000));
    host.last('get_trading_candles').resolve({ candles: [bar(6)], trades: [], sourceInterval: '5s' });
    await flush();
    expect(result.current).toMatchObject({ candles: [bar(6)], failed: false, loads: 2 });
  });

  it('an answer equal to the held data keeps the state, so nothing re-renders and the live dot stays at rest', async () => {
    const host = new PendingHost();
    const { result } = renderCycle(host);
    await flush();
    host.last('get_trading_candles').resolve({ candles: [bar(5), bar(6)], trades: [trade('2025-03-10T14:05:00Z')], sourceInterval: '5s' });
    await flush();
    const held = result.current;
    expect(held.loads).toBe(1);

    await act(() => vi.advanceTimersByTimeAsync(30_000));
    host.last('get_trading_candles').resolve({ candles: [bar(5), bar(6)], trades: [trade('2025-03-10T14:05:00Z')], sourceInterval: '5s' });
    await flush();
    expect(result.current).toBe(held);

    await act(() => vi.advanceTimersByTimeAsync(30_000));
    host.last('get_trading_candles').resolve({ candles: [bar(5), { ...bar(6), close: 1.75 }], trades: [trade('2025-03-10T14:05:00Z')], sourceInterval: '5s' });
    await flush();
    expect(result.current.loads).toBe(2);
    expect(result.current.candles[0]).toBe(held.candles[0]);
    expect(result.current.candles[1]).toMatchObject({ close: 1.75 });
    expect(result.current.trades).toBe(held.trades);
  });

  it('a new timeframe starts empty and loading, keeps the source interval, and ignores the old cycle', async () => {
    const host = new PendingHost();
    const { result, rerender } = renderCycle(host);
    await flush();
    const old = host.last('get_trading_candles');

    rerender({ symbol: 'ES=F', timeframe: '5m', start: [] });
    await flush();
    expect(result.current).toMatchObject({ candles: [], trades: [], loading: true, failed: false, sourceInterval: '1m' });
    old.resolve({ candles: [bar(9)], trades: [], sourceInterval: '1m' });
    await flush();
    expect(result.current.candles).toEqual([]);
    expect(host.last('get_trading_candles').args).toMatchObject({ timeframe: '5m' });
  });

  it('a new snapshot does not start a new cycle', async () => {
    const host = new PendingHost();
    const { rerender } = renderCycle(host);
    await flush();
    rerender({ symbol: 'ES=F', timeframe: '1m', start: [bar(7)] });
    await flush();
    expect(host.callsOf('get_trading_candles')).toHaveLength(1);
  });
});
