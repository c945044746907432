import { describe, expect, it } from 'vitest';
import type { TradeSignal } from '../common/hostRecords';
import { signal } from '../common/testing/fixtures';
import { appendNotices, newSignalMemory, signalNoticeLines, switchSignalBot, takeNewSignals, type SignalMemory } from './signalRules';

const NOW = Date.parse('2025-01-06T15:00:00Z');
const agoIso = (seconds: number) => new Date(NOW - seconds * 1000).toISOString();
const ON = new Set(['v2']);

function primed(...seenIds: (string | number)[]): SignalMemory {
  return { seen: new Set(seenIds), primed: true };
}

const ids = (signals: readonly TradeSignal[]) => signals.map((entry) => entry.id);

describe('signal selection', () => {
  it('the first answer only learns; a signal new in the next answer alerts', () => {
    const memory = newSignalMemory();
    expect(takeNewSignals(memory, [signal('a', agoIso(60))], ON, NOW)).toEqual([]);
    expect(memory.primed).toBe(true);
    expect(ids(takeNewSignals(memory, [signal('b', agoIso(1)), signal('a', agoIso(60))], ON, NOW))).toEqual(['b']);
  });

  it.each([
    [120, ['x']],
    [121, []],
    [-30, ['x']],
  ])('a new signal %d s old alerts: %j', (seconds, alerted) => {
    const memory = primed();
    expect(ids(takeNewSignals(memory, [signal('x', agoIso(seconds))], ON, NOW))).toEqual(alerted);
    expect(memory.seen.has('x')).toBe(true);
  });

  it('a time the parser cannot read is dropped but marked seen', () => {
    const memory = primed();
    expect(takeNewSignals(memory, [signal('x', 'soon')], ON, NOW)).toEqual([]);
    expect(memory.seen.has('x')).toBe(true);
  });

  it('a signal of a bot switched off is marked seen and never alerts once the bot is on', () => {
    const memory = primed();
    const other = signal('m', agoIso(5), { botId: 'm1' });
    expect(takeNewSignals(memory, [other], ON, NOW)).toEqual([]);
    expect(takeNewSignals(memory, [other], new Set(['v2', 'm1']), NOW)).toEqual([]);
  });

  it('alerts an id once however many answers carry it, and a repeat within one answer once', () => {
    const memory = primed();
    const twice = [signal(7, agoIso(2)), signal(7, agoIso(2))];
    expect(ids(takeNewSignals(memory, twice, ON, NOW))).toEqual([7]);
    expect(takeNewSignals(memory, twice, ON, NOW)).toEqual([]);
  });

  it('alerts the oldest first; of four only the newest three stay on screen', () => {
    const memory = primed();
    const answer = [signal('d', agoIso(1)), signal('c', agoIso(2)), signal('b', agoIso(3)), signal('a', agoIso(4))];
    const alerted = takeNewSignals(memory, answer, ON, NOW);
    expect(ids(alerted)).toEqual(['a', 'b', 'c', 'd']);
    expect(ids(appendNotices([signal('old', agoIso(9))], alerted))).toEqual(['b', 'c', 'd']);
  });
});

describe('switches', () => {
  it('keep the order of switching on, once per bot', () => {
    const on = switchSignalBot(switchSignalBot([], 'v2', true), 'm1', true);
    expect(on).toEqual(['v2', 'm1']);
    expect(switchSignalBot(on, 'v2', true)).toEqual(['m1', 'v2']);
    expect(switchSignalBot(on, 'v2', false)).toEqual(['m1']);
  });
});

describe('notice lines', () => {
  it.each([
    ['one unit without stop and target', { quantity: 1 }, 'Momentum signal · 1 unit', 'Entry 5,012.25'],
    ['two units with both', { quantity: 2, stopLoss: 4998.5, takeProfit: 5040.123456 }, 'Momentum signal · 2 units', 'Entry 5,012.25 · SL 4,998.5 · TP 5,040.1235'],
    ['a target only', { quantity: 3, takeProfit: 5040 }, 'Momentum signal · 3 units', 'Entry 5,012.25 · TP 5,040'],
  ])('%s', (_case, overrides, caption, prices) => {
    const lines = signalNoticeLines(signal('x', agoIso(1), overrides), 'en-US');
    expect(lines).toEqual({ caption, title: 'BUY ES=F', prices });
  });

  it("writes prices in the user's own locale", () => {
    expect(signalNoticeLines(signal('x', agoIso(1), { price: 5012.25 }), 'de-DE').prices).toBe('Entry 5.012,25');
  });
});
