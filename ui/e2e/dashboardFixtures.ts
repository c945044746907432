/** A market day of two bots for the dashboard's browser tests, with its users and window sizes. */

import type { FakeHostScript, FakeUser } from './fakeHost';

export const TRADER: FakeUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada Lovelace', role: 'trader' };
export const VIEWER: FakeUser = { id: 'u-2', email: 'grace@example.com', displayName: 'Grace Hopper', role: 'viewer' };
export const LARGE = { viewport: { width: 1440, height: 900 } };
export const SMALLEST = { viewport: { width: 920, height: 620 } };

/** A host that restores `user`'s session, in a window that fills a screen of `size`. */
export function signedInHost(user: FakeUser, size = LARGE.viewport): FakeHostScript {
  return {
    restore: [{ value: user }],
    window: { x: 0, y: 0, ...size },
    monitor: { scaleFactor: 1, workArea: { position: { x: 0, y: 0 }, size } },
  };
}

export const MARKET_OPEN = Date.parse('2025-03-10T13:30:00Z');

export function minuteCandles(symbol: string, count: number, base: number): Array<Record<string, unknown>> {
  return Array.from({ length: count }, (_, index) => {
    const open = base + Math.sin(index / 7) * base * 0.002 + index * base * 0.00005;
    const close = open + Math.cos(index / 3) * base * 0.0008;
    return {
      symbol,
      time: new Date(MARKET_OPEN + index * 60_000).toISOString(),
      open,
      high: Math.max(open, close) + base * 0.0004,
      low: Math.min(open, close) - base * 0.0004,
      close,
    };
  });
}

const at = (minutes: number) => new Date(MARKET_OPEN + minutes * 60_000).toISOString();

export const V2_TRADES = [
  { id: 1, symbol: 'ES=F', time: at(12), intent: 'enter_long', side: 'BUY', price: 5712.25, pnl: null, reason: 'Opening range breakout', stopLoss: 5702, takeProfit: 5730 },
  { id: 2, symbol: 'ES=F', time: at(41), intent: 'exit_long', side: 'SELL', price: 5729.5, pnl: 862.5, reason: 'Take profit hit' },
  { id: 3, symbol: 'NQ=F', time: at(63), intent: 'enter_short', side: 'SELL', price: 20110.75, pnl: null, reason: 'VWAP rejection', stopLoss: 20150, takeProfit: 20040 },
  { id: 4, symbol: 'NQ=F', time: at(80), intent: 'exit_short', side: 'BUY', price: 20134, pnl: -465, reason: 'Stop loss hit' },
];

const performance = (profit: number, profitPct: number, winRate: number, tradeCount: number, drawdown: number) => ({
  profit,
  profitPct,
  winRate,
  tradeCount,
  drawdown,
});

export function twoBotSnapshot() {
  return {
    marketDate: '2025-03-10',
    bots: [
      {
        id: 'm1',
        name: 'Mean Revert',
        status: 'Live',
        label: 'Fading extremes',
        strategy: 'Bollinger fade',
        symbols: ['CL=F'],
        candles: { 'CL=F': minuteCandles('CL=F', 90, 68) },
        trades: [],
        interval: '1m',
        updatedAt: at(90),
        equity: 48210.4,
        performance: { day: performance(-120.5, -0.25, 40, 5, -1.2), week: performance(640, 1.3, 55.5, 22, -2.75) },
      },
      {
        id: 'v2',
        name: 'Momentum v2',
        status: 'Paused',
        label: 'Index futures momentum',
        strategy: 'Opening range breakout',
        symbols: ['ES=F', 'NQ=F'],
        candles: { 'ES=F': minuteCandles('ES=F', 90, 5710) },
        trades: V2_TRADES,
        tradesByPeriod: { day: V2_TRADES, week: [...V2_TRADES] },
        interval: '1m',
        updatedAt: at(90),
        equity: 25130.6,
        performance: { day: performance(397.5, 1.59, 50, 2, -0.86), week: performance(1810.25, 7.24, 61.9, 21, -3.1) },
        settings: { capital: 25000, maxDailyLoss: 500, maxDailyWin: null, riskMultiplier: 1 },
      },
    ],
  };
}
