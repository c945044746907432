import { describe, expect, it } from 'vitest';
import { bot, trade } from '../common/testing/fixtures';
import { focusTime, freshnessTime, periodTrades, startingCandles, symbolTabLabel, toggleLook, tradesNewestFirst } from './workspaceRules';

const CANDLE = { time: '2025-01-06T14:30:00Z', open: 1, high: 2, low: 0.5, close: 1.5 };

describe('the workspace', () => {
  it.each([
    ['ES=F', 'ES'],
    ['GC=F=F', 'GC=F'],
    ['AAPL', 'AAPL'],
  ])('the tab of %s reads %s', (symbol, label) => {
    expect(symbolTabLabel(symbol)).toBe(label);
  });

  it('takes the period list when the bot has the map, else its recent trades', () => {
    const recent = [trade('2025-01-06T14:31:00Z')];
    const week = [trade('2025-01-03T14:31:00Z')];
    expect(periodTrades(bot('v2', { trades: recent, tradesByPeriod: { week } }), 'week')).toBe(week);
    expect(periodTrades(bot('v2', { trades: recent, tradesByPeriod: { week } }), 'day')).toBe(recent);
    expect(periodTrades(bot('v2', { trades: recent }), 'week')).toBe(recent);
  });

  it('lists every trade newest first, unreadable times last', () => {
    const trades = [trade('2025-01-06T14:31:00Z', { id: 1 }), trade('later', { id: 2 }), trade('2025-01-06T15:00:00Z', { id: 3 })];
    expect(tradesNewestFirst(trades).map((entry) => entry.id)).toEqual([3, 1, 2]);
  });

  it.each([
    ['1m', [CANDLE]],
    ['5m', []],
    ['1d', []],
  ] as const)('a %s cycle starts from %j', (timeframe, candles) => {
    expect(startingCandles(bot('v2', { candles: { 'ES=F': [CANDLE] } }), 'ES=F', timeframe)).toEqual(candles);
  });

  it.each([
    ['Live', true, false, 'Pause bot', 'bot-toggle bot-toggle--pause', false, false],
    ['Paused', true, false, 'Resume bot', 'bot-toggle bot-toggle--resume', false, true],
    ['live', true, false, 'Resume bot', 'bot-toggle bot-toggle--resume', false, true],
    ['Live', true, true, 'Updating…', 'bot-toggle bot-toggle--pause', true, false],
    ['Live', false, false, 'View only', 'bot-toggle bot-toggle--pause', true, false],
    ['Error', false, false, 'View only', 'bot-toggle bot-toggle--resume', true, true],
  ])('status %s (control %s, busy %s) reads %s', (status, canControl, busy, text, className, disabled, running) => {
    expect(toggleLook(status, canControl, busy)).toEqual({ text, className, disabled, running });
  });

  it('centres on a trade of the shown symbol only, in whole seconds', () => {
    const request = { trade: trade('2025-01-06T14:31:09.900Z', { symbol: 'NQ=F' }), token: 1 };
    expect(focusTime(request, 'NQ=F')).toBe(Date.parse('2025-01-06T14:31:09Z') / 1000);
    expect(focusTime(request, 'ES=F')).toBeNull();
    expect(focusTime(null, 'ES=F')).toBeNull();
  });

  it('is fresh as of the newest bar, else of the bot update', () => {
    expect(freshnessTime([CANDLE], '2025-01-06T15:00:00Z')).toBe(Date.parse(CANDLE.time));
    expect(freshnessTime([], '2025-01-06T15:00:00Z')).toBe(Date.parse('2025-01-06T15:00:00Z'));
    expect(freshnessTime([], '')).toBeNull();
  });
});
