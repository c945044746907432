import { describe, expect, it } from 'vitest';
import type { TradeRecord } from '../common/hostRecords';
import type { Bar } from './bars';
import { buildRiskZones, pairTrades, resolveRiskLevels, sameTrade, sameTradeLists, snapToCandle, type TradePair } from './tradeRules';

const MINUTE = 60_000;
const START = Date.parse('2025-03-14T13:30:00Z');

function at(minute: number): string {
  return new Date(START + minute * MINUTE).toISOString();
}

function trade(minute: number, intent: string, fields: Partial<TradeRecord> = {}): TradeRecord {
  return {
    symbol: 'ES=F',
    time: at(minute),
    intent,
    side: intent === 'enter_long' || intent === 'exit_short' ? 'BUY' : 'SELL',
    price: 100,
    pnl: null,
    reason: '',
    ...fields,
  };
}

function bars(minutes: number[]): Bar[] {
  return minutes.map((minute) => ({ time: (START + minute * MINUTE) / 1000, open: 1, high: 1, low: 1, close: 1 }));
}

const summary = (pairs: TradePair[]) => pairs.map(({ direction, entry, exit }) => [direction, entry.id, exit?.id ?? null]);

describe('pairTrades', () => {
  it('pairs by run, symbol and direction; closed pairs by exit order, then open ones by first opening', () => {
    const trades = [
      trade(9, 'exit_long', { id: 6, runId: 'A' }),
      trade(1, 'enter_long', { id: 1, runId: 'A' }),
      trade(2, 'enter_short', { id: 2, runId: 'A' }),
      trade(3, 'enter_long', { id: 3, runId: 'B' }),
      trade(4, 'exit_long', { id: 4, runId: 'B' }), // closes B only
      trade(5, 'exit_short', { id: 5, runId: 'A' }),
      trade(6, 'enter_long', { id: 7 }),
      trade(7, 'enter_short', { id: 8, symbol: 'NQ=F' }),
      trade(8, 'rebalance', { id: 9 }),
    ];
    expect(summary(pairTrades(trades, 'ES=F'))).toEqual([
      ['long', 3, 4],
      ['short', 2, 5],
      ['long', 1, 6],
      ['long', 7, null],
    ]);
  });

  it('a second entry under the same key replaces the first, which yields no pair', () => {
    const trades = [trade(1, 'enter_long', { id: 1 }), trade(2, 'enter_long', { id: 2 }), trade(3, 'exit_long', { id: 3 })];
    expect(summary(pairTrades(trades, 'ES=F'))).toEqual([['long', 2, 3]]);
  });

  it('ignores exits without an open entry, and an exit of another run', () => {
    const trades = [
      trade(1, 'exit_long', { id: 1 }),
      trade(2, 'enter_long', { id: 2, runId: 'A' }),
      trade(3, 'exit_long', { id: 3, runId: 'B' }),
    ];
    expect(summary(pairTrades(trades, 'ES=F'))).toEqual([['long', 2, null]]);
  });

  it('orders equal times by id (missing counts as 0) and keeps the given order of exact ties', () => {
    const trades = [
      trade(1, 'exit_long', { id: 5 }),
      trade(1, 'enter_long', { id: 4 }),
      trade(1, 'enter_short', {}),
      trade(1, 'exit_short', {}),
    ];
    const pairs = pairTrades(trades, 'ES=F');
    expect(summary(pairs)).toEqual([
      ['short', undefined, null],
      ['long', 4, 5],
    ]);
    expect(pairs[0]!.exit).toBe(trades[3]);
  });

  it('a re-opened key keeps the place of its first opening among the open positions', () => {
    const trades = [
      trade(1, 'enter_long', { id: 1 }),
      trade(2, 'enter_short', { id: 2 }),
      trade(3, 'exit_long', { id: 3 }),
      trade(4, 'enter_long', { id: 4 }),
    ];
    expect(summary(pairTrades(trades, 'ES=F'))).toEqual([
      ['long', 1, 3],
      ['long', 4, null],
      ['short', 2, null],
    ]);
  });
});

describe('resolveRiskLevels', () => {
  const longEntry = trade(1, 'enter_long', { price: 100, stopLoss: 98, takeProfit: 104 });
  const shortEntry = (levels: Partial<TradeRecord>) => trade(1, 'enter_short', { price: 50, ...levels });
  const exit = (reason: string, requestedPrice?: number) =>
    trade(2, 'exit_long', { reason, ...(requestedPrice === undefined ? {} : { requestedPrice }) });

  it.each([
    ['no exit', null, { stopLoss: 98, takeProfit: 104, stopLocksProfit: false }],
    ['a stop moved into profit', exit('Trailing STOP hit', 101), { stopLoss: 101, takeProfit: 104, stopLocksProfit: true }],
    ['a stop exit beyond the target', exit('stop', 105), { stopLoss: 98, takeProfit: 104, stopLocksProfit: false }],
    ['a stop exit below the entry', exit('stop loss', 97), { stopLoss: 97, takeProfit: 104, stopLocksProfit: false }],
    ['a take-profit exit past the target', exit('Take Profit reached', 105), { stopLoss: 98, takeProfit: 105, stopLocksProfit: false }],
    ['a take-profit exit below the entry', exit('take profit', 99), { stopLoss: 98, takeProfit: 104, stopLocksProfit: false }],
    ['a reason with both words (a stop)', exit('take profit stop', 101), { stopLoss: 101, takeProfit: 104, stopLocksProfit: true }],
    ['a stop exit without a requested price', exit('stop'), { stopLoss: 98, takeProfit: 104, stopLocksProfit: false }],
    ['a stop exit with requested price 0', exit('stop', 0), { stopLoss: 98, takeProfit: 104, stopLocksProfit: false }],
    ['another reason', exit('session close', 101), { stopLoss: 98, takeProfit: 104, stopLocksProfit: false }],
  ])('long at 100 (stop 98, target 104), %s', (_name, exitTrade, expected) => {
    expect(resolveRiskLevels({ direction: 'long', entry: longEntry, exit: exitTrade })).toEqual(expected);
  });

  it('a stop exit with no target is taken wherever it lies', () => {
    const entry = trade(1, 'enter_long', { price: 100 });
    expect(resolveRiskLevels({ direction: 'long', entry, exit: exit('stop', 130) })).toEqual({
      stopLoss: 130,
      takeProfit: null,
      stopLocksProfit: true,
    });
  });

  it.each([
    [{ stopLoss: 49, takeProfit: 45 }, { stopLoss: null, takeProfit: 45 }],
    [{ stopLoss: 52, takeProfit: 55 }, { stopLoss: 52, takeProfit: null }],
    [{ stopLoss: 0, takeProfit: -1 }, { stopLoss: null, takeProfit: null }],
    [{ stopLoss: Number.NaN, takeProfit: Number.POSITIVE_INFINITY }, { stopLoss: null, takeProfit: null }],
  ])('short at 50 with %o', (levels, expected) => {
    expect(resolveRiskLevels({ direction: 'short', entry: shortEntry(levels), exit: null })).toMatchObject(expected);
  });

  it('a short stop moved below the entry locks profit', () => {
    const entry = shortEntry({ stopLoss: 52, takeProfit: 45 });
    const stopExit = trade(2, 'exit_short', { reason: 'stop', requestedPrice: 48 });
    expect(resolveRiskLevels({ direction: 'short', entry, exit: stopExit })).toEqual({
      stopLoss: 48,
      takeProfit: 45,
      stopLocksProfit: true,
    });
  });
});

describe('snapToCandle', () => {
  const list = bars([0, 1, 2, 4]);
  it.each([
    ['an exact bar', trade(1, 'enter_long'), 1],
    ['inside a bar (nearer its start)', trade(1.4, 'enter_long'), 1],
    ['nearer the next bar', trade(1.6, 'enter_long'), 2],
    ['equally far from two bars: the earlier', trade(3, 'enter_long'), 2],
    ['before the first bar', trade(-30, 'enter_long'), 0],
    ['after the last bar', trade(90, 'enter_long'), 4],
    ['by candleTime over time', trade(4, 'enter_long', { candleTime: at(0) }), 0],
  ])('%s', (_name, record, minute) => {
    expect(snapToCandle(list, record)).toBe((START + minute * MINUTE) / 1000);
  });

  it('a single bar takes every trade', () => {
    expect(snapToCandle(bars([7]), trade(-100, 'exit_long'))).toBe((START + 7 * MINUTE) / 1000);
  });
});

describe('buildRiskZones', () => {
  const list = bars([0, 1, 2, 3, 4, 5]);
  const second = (minute: number) => (START + minute * MINUTE) / 1000;

  it('one zone per pair with a level; open zones run to the newest bar', () => {
    const trades = [
      trade(0.2, 'enter_long', { id: 1, runId: 7, stopLoss: 98, takeProfit: 104 }),
      trade(2.1, 'exit_long', { id: 2, runId: 7, reason: 'stop', requestedPrice: 101 }),
      trade(3, 'enter_short', { id: 3, price: 100 }), // no levels: no zone
      trade(4, 'exit_short', { id: 4 }),
      trade(3.9, 'enter_long', { stopLoss: 99 }),
    ];
    expect(buildRiskZones(trades, list, 'ES=F')).toEqual([
      {
        id: '7-1',
        startTime: second(0),
        endTime: second(2),
        entryPrice: 100,
        stopLoss: 101,
        takeProfit: 104,
        stopLocksProfit: true,
        open: false,
      },
      {
        id: `run-${at(3.9)}`,
        startTime: second(4),
        endTime: second(5),
        entryPrice: 100,
        stopLoss: 99,
        takeProfit: null,
        stopLocksProfit: false,
        open: true,
      },
    ]);
  });

  it('no bars, no zones; other symbols give none', () => {
    const trades = [trade(1, 'enter_long', { stopLoss: 98 })];
    expect(buildRiskZones(trades, [], 'ES=F')).toEqual([]);
    expect(buildRiskZones(trades, list, 'NQ=F')).toEqual([]);
  });
});

describe('sameTrade', () => {
  const base = trade(1, 'enter_long', { id: 3, runId: 'A' });
  it.each([
    ['equal id, run and symbol, other times', { ...base, time: at(9) }, base, true],
    ['equal id, other run', { ...base, runId: 'B' }, base, false],
    ['equal id, run given as number and text', { ...base, runId: 1 }, { ...base, runId: '1' }, false],
    ['equal id, other symbol', { ...base, symbol: 'NQ=F' }, base, false],
    ['no ids, equal time, symbol and intent', trade(1, 'enter_long'), trade(1, 'enter_long', { price: 5 }), true],
    ['one id missing: compared by time', trade(1, 'enter_long'), base, true],
    ['no ids, other intent', trade(1, 'enter_long'), trade(1, 'exit_long'), false],
  ])('%s', (_name, a, b, expected) => {
    expect(sameTrade(a, b)).toBe(expected);
    expect(sameTrade(b, a)).toBe(expected);
  });
});

describe('sameTradeLists', () => {
  const list = [trade(1, 'enter_long', { id: 1, stopLoss: 98 }), trade(2, 'exit_long', { id: 2, requestedPrice: 101 })];
  const copy = () => list.map((record) => ({ ...record }));
  it.each([
    ['new records with equal fields', copy(), true],
    ['a field changed', [list[0]!, { ...list[1]!, requestedPrice: 102 }], false],
    ['a field added', [list[0]!, { ...list[1]!, reason: list[1]!.reason, takeProfit: 104 }], false],
    ['a field left out', [(({ stopLoss: _left, ...rest }) => rest)(list[0]!), list[1]!], false],
    ['another order', [list[1]!, list[0]!], false],
    ['a record fewer', [list[0]!], false],
  ])('%s', (_name, other, expected) => {
    expect(sameTradeLists(list, other)).toBe(expected);
    expect(sameTradeLists(other, list)).toBe(expected);
  });
});
