/** Small trading records for the views' tests. */
import type { BotPerformance, BotSnapshot, TradeRecord, TradeSignal } from '../hostRecords';

const FLAT: BotPerformance = { profit: 0, profitPct: 0, winRate: 0, tradeCount: 0, drawdown: 0 };

export function bot(id: string, overrides: Partial<BotSnapshot> = {}): BotSnapshot {
  return {
    id,
    name: `Bot ${id}`,
    status: 'Live',
    label: 'Trading the open',
    strategy: 'Opening range',
    symbols: ['ES=F', 'NQ=F'],
    candles: {},
    trades: [],
    interval: '1m',
    updatedAt: '',
    equity: 25_000,
    performance: { day: FLAT, week: FLAT },
    ...overrides,
  };
}

export function trade(time: string, overrides: Partial<TradeRecord> = {}): TradeRecord {
  return { symbol: 'ES=F', time, intent: 'enter_long', side: 'BUY', price: 5000, pnl: null, reason: 'Breakout', ...overrides };
}

export function signal(id: string | number, time: string, overrides: Partial<TradeSignal> = {}): TradeSignal {
  return {
    id,
    botId: 'v2',
    botName: 'Momentum',
    side: 'BUY',
    symbol: 'ES=F',
    price: 5012.25,
    quantity: 1,
    stopLoss: null,
    takeProfit: null,
    time,
    ...overrides,
  };
}
