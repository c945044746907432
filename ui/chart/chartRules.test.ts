import { describe, expect, it } from 'vitest';
import type { Timeframe } from '../common/hostRecords';
import { toBars, toBarTime, toEpochMilliseconds, type Bar } from './bars';
import { barTimeLabel, formatPrice, pricePrecision } from './chartFormat';
import { planSeriesUpdate } from './seriesUpdate';
import { buildTradeMarkers } from './tradeMarkers';
import { clampMenuPosition, focusRange, isAtLiveEdge, resetRange } from './viewRanges';
import { commonShift, zoneShape, type ProjectedZone } from './zoneGeometry';

const seconds = (text: string) => Date.parse(text) / 1000;

describe('bar-time labels in New York, whatever the machine zone', () => {
  it.each<[string, Timeframe, string]>([
    ['2024-12-04T14:30:00Z', '1m', '09:30'],
    ['2024-07-01T20:05:00Z', '5m', '16:05'],
    ['2024-07-02T03:59:00Z', '1h', '23:59'],
    ['2024-07-02T04:00:00Z', '15m', '00:00'],
    ['2024-12-04T14:30:00Z', '1d', 'Dec 4'],
    ['2024-12-05T02:00:00Z', '1d', 'Dec 4'],
    ['2024-03-10T06:59:00Z', '1m', '01:59'], // the hour before the clocks go forward
    ['2024-03-10T07:00:00Z', '1m', '03:00'],
  ])('%s on %s', (instant, timeframe, label) => {
    expect(barTimeLabel(seconds(instant), timeframe)).toBe(label);
  });
});

describe('price precision', () => {
  const bar = (close: number): Bar => ({ time: 0, open: close, high: close, low: close, close });
  it.each([
    [bar(99.5), 4],
    [bar(99.99999), 4],
    [bar(100), 2],
    [bar(4512.25), 2],
    [bar(0.6543), 4],
    [null, 2],
  ])('close of %o gives %i decimals', (reference, precision) => {
    expect(pricePrecision(reference)).toBe(precision);
  });

  it('formats with the precision', () => {
    expect(formatPrice(99.5, 4)).toBe('99.5000');
    expect(formatPrice(4512.255, 2)).toBe('4512.26');
  });
});

describe('view ranges', () => {
  it.each([
    [300, { from: 189.5, to: 305 }],
    [110, { from: -0.5, to: 115 }],
    [40, { from: -0.5, to: 45 }],
    [1, { from: -0.5, to: 6 }],
    [0, null],
  ])('reset view with %i bars', (count, range) => {
    expect(resetRange(count)).toEqual(range);
  });

  it.each<[string, number, number, Timeframe, { from: number; to: number }]>([
    ['entry at 200, exit at 203 on 5m', 200, 203, '5m', { from: 187.5, to: 215.5 }],
    ['the same on 1d', 200, 203, '1d', { from: 193.5, to: 209.5 }],
    ['an open entry alone at 50', 50, 50, '1m', { from: 37.5, to: 62.5 }],
    ['a long position of 20 bars: margin 30', 100, 119, '1m', { from: 69.5, to: 149.5 }],
    ['9 bars: 13.5 rounds up to 14', 10, 18, '15m', { from: -4.5, to: 32.5 }],
  ])('focus range, %s', (_name, first, last, timeframe, range) => {
    expect(focusRange(first, last, timeframe)).toEqual(range);
  });

  it.each([
    [null, 0, true],
    [{ from: 190, to: 305 }, 300, true],
    [{ from: 180, to: 298 }, 300, true],
    [{ from: 180, to: 297.9 }, 300, false],
  ])('live edge: range %o after %i bars is %s', (range, count, expected) => {
    expect(isAtLiveEdge(range, count)).toBe(expected);
  });

  it.each([
    [{ x: 5, y: 100 }, 600, 400, { x: 8, y: 100 }],
    [{ x: 590, y: 100 }, 600, 400, { x: 416, y: 100 }],
    [{ x: 300, y: 395 }, 600, 400, { x: 300, y: 346 }],
    [{ x: 300, y: 2 }, 600, 400, { x: 300, y: 8 }],
    [{ x: 100, y: 30 }, 150, 50, { x: 8, y: 8 }],
  ])('menu for a click at %o in %i × %i opens at %o', (point, width, height, expected) => {
    expect(clampMenuPosition(point, width, height)).toEqual(expected);
  });
});

describe('zone shape', () => {
  const zone = (fields: Partial<ProjectedZone>): ProjectedZone => ({
    id: 'run-1',
    startTime: 0,
    endTime: 0,
    entryPrice: 100,
    stopLoss: 98,
    takeProfit: 104,
    stopLocksProfit: false,
    open: false,
    startX: 100,
    endX: 160,
    entryY: 200,
    stopY: 240,
    takeProfitY: 120,
    ...fields,
  });

  it('frames all levels, with the target above and the stop below the entry', () => {
    expect(zoneShape(zone({}))).toEqual({
      x: 100,
      width: 60,
      labelX: 106,
      frame: { y: 120, height: 120 },
      entryY: 200,
      target: { area: { y: 120, height: 80 }, lineY: 120, labelY: 116 },
      stop: { area: { y: 200, height: 40 }, lineY: 240, labelY: 251 },
    });
  });

  it.each([
    ['a narrow zone is 8 wide', { startX: 50, endX: 52 }, { x: 50, width: 8, labelX: 56 }],
    ['reversed ends', { startX: 160, endX: 100 }, { x: 100, width: 60 }],
    ['a zone reaching left of the area keeps its label in view', { startX: -40, endX: 20 }, { x: -40, labelX: 5 }],
  ])('%s', (_name, fields, expected) => {
    expect(zoneShape(zone(fields))).toMatchObject(expected);
  });

  it('a zone without target or stop, and a flat one', () => {
    expect(zoneShape(zone({ takeProfitY: null }))).toMatchObject({ target: null, frame: { y: 200, height: 40 } });
    expect(zoneShape(zone({ stopY: null, takeProfitY: null }))).toMatchObject({
      stop: null,
      target: null,
      frame: { y: 200, height: 1 },
    });
  });
});

describe('a frame that is the last drawing moved as a whole', () => {
  const zone = (fields: Partial<ProjectedZone>): ProjectedZone => ({
    id: 'run-1',
    startTime: 0,
    endTime: 0,
    entryPrice: 100,
    stopLoss: 98,
    takeProfit: 104,
    stopLocksProfit: false,
    open: false,
    startX: 100,
    endX: 160,
    entryY: 200,
    stopY: 240,
    takeProfitY: 120,
    ...fields,
  });
  const shapes = (...zones: Partial<ProjectedZone>[]) => zones.map((fields) => zoneShape(zone(fields)));
  const drawn = shapes({}, { startX: 300, endX: 302, stopY: null });

  it.each([
    ['panned right and down', shapes({ startX: 112.5, endX: 172.5, entryY: 203, stopY: 243, takeProfitY: 123 }, { startX: 312.5, endX: 314.5, entryY: 203, stopY: null, takeProfitY: 123 }), { dx: 12.5, dy: 3 }],
    ['unchanged', drawn, { dx: 0, dy: 0 }],
  ])('%s: moved by the offset', (_name, next, shift) => {
    expect(commonShift(drawn, next)).toEqual(shift);
  });

  it.each([
    ['zoomed: wider', shapes({ startX: 112, endX: 180 }, { startX: 312, endX: 314, stopY: null })],
    ['a new vertical scale', shapes({ entryY: 210, stopY: 260, takeProfitY: 110 }, { startX: 300, endX: 302, entryY: 210, stopY: null, takeProfitY: 110 })],
    ['one zone moved apart from the others', shapes({ startX: 110, endX: 170 }, { startX: 300, endX: 302, stopY: null })],
    ['a label held at the left edge', shapes({ startX: -100, endX: -40 }, { startX: 100, endX: 102, stopY: null })],
    ['a stop appeared', shapes({}, { startX: 300, endX: 302 })],
    ['a zone fewer', shapes({})],
  ])('%s: drawn anew', (_name, next) => {
    expect(commonShift(drawn, next)).toBeNull();
  });
});

describe('bar times', () => {
  it.each([
    '2025-03-14T13:30:00Z',
    '2025-03-14T13:30:59.999Z',
    '1969-12-31T23:59:59.5Z',
    '2025-03-14T09:30:00-04:00',
    '2025-03-14T13:30:00.250+00:00',
    '2024-02-29T00:00:00Z',
    '2025-02-29T00:00:00Z',
    '2025-02-30T12:00:00Z',
    '2025-13-01T00:00:00Z',
    '2025-03-14T24:30:00Z',
    '2025-03-14T13:60:00Z',
    'Fri, 14 Mar 2025 13:30:00 GMT',
    '2025-03-14T13:30:00.1234Z',
    '2000-02-29T00:00:00Z',
    '1900-02-29T00:00:00Z',
    '2025-04-31T00:00:00Z',
    '2025-00-10T00:00:00Z',
    '2025-03-00T00:00:00Z',
    '2025-03-14T24:00:00Z',
    '2025-03-14T13:30:60Z',
    '0050-01-01T00:00:00Z',
    '2025-03-14T13:30:00.5Z',
    '2025-03-14T13:30:00.Z',
    '2025-03-14T13:30:00.1a3Z',
    '2025-03-14T13:3a:00Z',
    '2025-3-14T13:30:00Z',
    '2025-03-14T13:30:00',
    'not a date',
  ])('%s is read as the date parser reads it', (text) => {
    expect(toEpochMilliseconds(text)).toBe(Date.parse(text));
    expect(toBarTime(text)).toBe(Math.floor(Date.parse(text) / 1000));
  });

  it('reads instants spread over four thousand years as the date parser does', () => {
    const texts: string[] = [];
    // Spread evenly from year 100 to 4100, a step of 83.7 days and a few seconds.
    for (let at = Date.UTC(100, 0, 1); at < Date.UTC(4100, 0, 1); at += 7_231_700_123) texts.push(new Date(at).toISOString());
    texts.push('2024-02-29T23:59:59.999Z', '2100-03-01T00:00:00Z', '2000-12-31T12:00:00.5Z', '1970-01-01T00:00:00Z');
    expect(texts.map(toEpochMilliseconds)).toEqual(texts.map((text) => Date.parse(text)));
  });
});

describe('bars from candles', () => {
  const candle = (time: string, close = 1) => ({ time, open: 1, high: 2, low: 0.5, close });

  it('floors to whole seconds, drops unreadable and out-of-order times', () => {
    const bars = toBars([
      candle('2025-03-14T13:30:00.999Z'),
      candle('not a date'),
      candle('2025-03-14T13:31:00Z'),
      candle('2025-03-14T13:31:00Z'),
      candle('2025-03-14T13:29:00Z'),
      candle('2025-03-14T09:32:00-04:00'),
    ]);
    expect(bars.map((bar) => bar.time)).toEqual([seconds('2025-03-14T13:30:00Z'), seconds('2025-03-14T13:31:00Z'), seconds('2025-03-14T13:32:00Z')]);
  });

  it('keeps the bar objects of unchanged candles', () => {
    const first = [candle('2025-03-14T13:30:00Z'), candle('2025-03-14T13:31:00Z')];
    const bars = toBars(first);
    const next = [candle('2025-03-14T13:30:00Z'), candle('2025-03-14T13:31:00Z', 3), candle('2025-03-14T13:32:00Z')];
    const nextBars = toBars(next, { candles: first, bars });
    expect(nextBars[0]).toBe(bars[0]);
    expect(nextBars[1]).toEqual({ ...bars[1], close: 3 });
    expect(nextBars.map((bar) => bar.time)).toEqual([...bars.map((bar) => bar.time), seconds('2025-03-14T13:32:00Z')]);
  });

  it('an answer equal to the last one keeps its bar list; a change keeps the bars around it', () => {
    const times = ['2025-03-14T13:30:00Z', '2025-03-14T13:31:00Z', '2025-03-14T13:32:00Z'];
    const first = times.map((time) => candle(time));
    const bars = toBars(first);
    expect(toBars(times.map((time) => candle(time)), { candles: first, bars })).toBe(bars);

    const changed = toBars([candle(times[0]!), candle(times[1]!, 5), candle(times[2]!)], { candles: first, bars });
    expect(changed).not.toBe(bars);
    expect(changed[0]).toBe(bars[0]);
    expect(changed[1]).toEqual({ ...bars[1], close: 5 });
    expect(changed[2]).toBe(bars[2]);
    expect(bars[1]!.close).toBe(1);
  });

  it('reads every candle again when the last list had candles left out', () => {
    const first = [candle('2025-03-14T13:30:00Z'), candle('not a date', 7), candle('2025-03-14T13:31:00Z')];
    const bars = toBars(first);
    const next = [candle('2025-03-14T13:30:00Z'), candle('not a date', 9), candle('2025-03-14T13:31:00Z')];
    expect(toBars(next, { candles: first, bars })).toEqual(bars);
  });
});

describe('series update plan', () => {
  const bar = (time: number, close = 1): Bar => ({ time, open: 1, high: 1, low: 1, close });
  const held = [bar(60), bar(120), bar(180)];

  it.each([
    ['the same bars', [bar(60), bar(120), bar(180)], { kind: 'none' }],
    ['a changed newest bar', [bar(60), bar(120), bar(180, 2)], { kind: 'tail', bars: [bar(180, 2)] }],
    ['appended bars', [...held, bar(240), bar(300)], { kind: 'tail', bars: [bar(240), bar(300)] }],
    ['a changed newest bar and one more', [bar(60), bar(120), bar(180, 3), bar(240)], { kind: 'tail', bars: [bar(180, 3), bar(240)] }],
    ['an older bar changed', [bar(60), bar(120, 5), bar(180)], { kind: 'full' }],
    ['fewer bars', [bar(60), bar(120)], { kind: 'full' }],
    ['the newest bar replaced by a later one', [bar(60), bar(120), bar(200)], { kind: 'full' }],
    ['a gap filled in the middle', [bar(60), bar(90), bar(120), bar(180)], { kind: 'full' }],
    ['a window that moved on', [bar(120), bar(180), bar(240)], { kind: 'full' }],
  ])('%s', (_name, bars, plan) => {
    expect(planSeriesUpdate(held, bars)).toEqual(plan);
  });

  it('from nothing: a full replace, or nothing when still empty', () => {
    expect(planSeriesUpdate([], held)).toEqual({ kind: 'full' });
    expect(planSeriesUpdate([], [])).toEqual({ kind: 'none' });
    expect(planSeriesUpdate(held, [])).toEqual({ kind: 'full' });
  });
});

describe('trade markers', () => {
  const bars: Bar[] = [60, 120, 180].map((time) => ({ time, open: 1, high: 1, low: 1, close: 1 }));
  const at = (second: number) => new Date(second * 1000).toISOString();
  const trade = (second: number, side: string, symbol = 'ES=F') => ({
    symbol,
    side,
    time: at(second),
    intent: 'enter_long',
    price: 1,
    pnl: null,
    reason: '',
  });
  const colors = { showMarkers: true, upColor: '#00ff00', downColor: '#ff0000' };

  it('one per trade of the symbol, snapped and sorted by time; ties keep their order', () => {
    const trades = [trade(170, 'SELL'), trade(61, 'BUY'), trade(75, 'SELL'), trade(119, 'sell'), trade(120, 'BUY', 'NQ=F')];
    expect(buildTradeMarkers(trades, bars, 'ES=F', colors)).toEqual([
      { time: 60, index: 0, buy: true, color: '#00ff00' },
      { time: 60, index: 0, buy: false, color: '#ff0000' },
      { time: 120, index: 1, buy: false, color: '#ff0000' },
      { time: 180, index: 2, buy: false, color: '#ff0000' },
    ]);
  });

  it('none when switched off or without bars', () => {
    expect(buildTradeMarkers([trade(60, 'BUY')], bars, 'ES=F', { ...colors, showMarkers: false })).toEqual([]);
    expect(buildTradeMarkers([trade(60, 'BUY')], [], 'ES=F', colors)).toEqual([]);
  });
});
