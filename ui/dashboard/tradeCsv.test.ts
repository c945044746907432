import { describe, expect, it } from 'vitest';
import type { TradeRecord } from '../common/hostRecords';
import { csvField, newYorkIso, tradesCsv, tradesFileName } from './tradeCsv';

const HEADER =
  'id,runId,symbol,timeUtc,timeNewYork,candleTimeUtc,candleTimeNewYork,intent,side,price,pnl,reason,stopLoss,takeProfit,requestedPrice';

const entry: TradeRecord = {
  id: 7,
  runId: 'run-3',
  symbol: 'ES=F',
  time: '2025-01-06T14:35:12.250Z',
  candleTime: '2025-01-06T14:35:00Z',
  intent: 'enter_long',
  side: 'BUY',
  price: 5987.25,
  pnl: null,
  reason: 'Breakout',
  stopLoss: 5980.5,
  takeProfit: 6001,
};

/** Splits a file into records by RFC 4180, the way a spreadsheet reads it back. */
function parseCsv(text: string): string[][] {
  const records: string[][] = [];
  let record: string[] = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const char = text[i];
    if (quoted) {
      if (char === '"' && text[i + 1] === '"') (field += '"'), i++;
      else if (char === '"') quoted = false;
      else field += char;
    } else if (char === '"') quoted = true;
    else if (char === ',') record.push(field), (field = '');
    else if (char === '\r' && text[i + 1] === '\n') record.push(field), records.push(record), (record = []), (field = ''), i++;
    else field += char;
  }
  return records;
}

describe('csvField', () => {
  it.each([
    ['plain text', 'plain text'],
    ['stop, then exit', '"stop, then exit"'],
    ['said "take profit"', '"said ""take profit"""'],
    ['line\nbreak', '"line\nbreak"'],
    ['carriage\rreturn', '"carriage\rreturn"'],
    ['both\r\nends', '"both\r\nends"'],
    ['"', '""""'],
    ['', ''],
  ])('writes %j as %j', (value, field) => {
    expect(csvField(value)).toBe(field);
  });

  it.each([
    [null, ''],
    [undefined, ''],
    [0, '0'],
    [-12.5, '-12.5'],
    [1e21, '1e+21'],
  ])('writes %j as %j', (value, field) => {
    expect(csvField(value)).toBe(field);
  });
});

describe('newYorkIso', () => {
  it.each([
    ['winter, five hours behind', '2025-01-06T14:35:12.250Z', '2025-01-06T09:35:12.250-05:00'],
    ['summer, four hours behind', '2025-07-01T13:30:00Z', '2025-07-01T09:30:00.000-04:00'],
    ['the day before in New York', '2025-03-01T03:00:00Z', '2025-02-28T22:00:00.000-05:00'],
    ['midnight, not 24:00', '2025-01-07T05:00:00Z', '2025-01-07T00:00:00.000-05:00'],
    ['the hour after clocks go forward', '2025-03-09T07:00:00Z', '2025-03-09T03:00:00.000-04:00'],
  ])('%s', (_, utc, newYork) => {
    expect(newYorkIso(Date.parse(utc))).toBe(newYork);
    // The text names the same instant.
    expect(Date.parse(newYork)).toBe(Date.parse(utc));
  });
});

describe('tradesCsv', () => {
  it('writes a header and one CR LF ended row per trade, with every member in its column', () => {
    const exit: TradeRecord = {
      id: 8,
      runId: 4,
      symbol: 'ES=F',
      time: '2025-01-06T15:02:00Z',
      intent: 'exit_long',
      side: 'SELL',
      price: 6001,
      pnl: 0,
      reason: 'Take profit',
      requestedPrice: 6000.75,
    };
    expect(tradesCsv([entry, exit])).toBe(
      `${HEADER}\r\n` +
        '7,run-3,ES=F,2025-01-06T14:35:12.250Z,2025-01-06T09:35:12.250-05:00,2025-01-06T14:35:00.000Z,2025-01-06T09:35:00.000-05:00,enter_long,BUY,5987.25,,Breakout,5980.5,6001,\r\n' +
        '8,4,ES=F,2025-01-06T15:02:00.000Z,2025-01-06T10:02:00.000-05:00,,,exit_long,SELL,6001,0,Take profit,,,6000.75\r\n',
    );
  });

  it('gives only the header for no trades', () => {
    expect(tradesCsv([])).toBe(`${HEADER}\r\n`);
  });

  it('reads back field for field when reasons hold commas, quotes and line breaks', () => {
    const reasons = ['stop, trailed', 'the "runner" leg', 'first line\r\nsecond line', 'lone\nfeed', 'lone\rreturn', ',"\r\n'];
    const file = tradesCsv(reasons.map((reason, index) => ({ ...entry, id: index, reason })));
    const [header = [], ...rows] = parseCsv(file);
    expect(rows).toHaveLength(reasons.length);
    const reasonColumn = header.indexOf('reason');
    expect(rows.map((record) => record[reasonColumn])).toEqual(reasons);
    expect(rows.every((record) => record.length === header.length)).toBe(true);
  });

  it('keeps a time the date parser cannot read as sent, with no New York time', () => {
    const { candleTime: _, ...withoutCandleTime } = entry;
    const [, record] = parseCsv(tradesCsv([{ ...withoutCandleTime, time: 'yesterday, late' }]));
    expect(record?.slice(3, 7)).toEqual(['yesterday, late', '', '', '']);
  });
});

describe('tradesFileName', () => {
  it.each([
    ['v2', '2025-01-07T04:59:00Z', 'quarrow-v2-trades-2025-01-06.csv'],
    ['v2', '2025-01-07T05:00:00Z', 'quarrow-v2-trades-2025-01-07.csv'],
    ['../odd id', '2025-01-07T05:00:00Z', 'quarrow----odd-id-trades-2025-01-07.csv'],
  ])('bot %j at %s gives %s', (botId, now, name) => {
    expect(tradesFileName(botId, Date.parse(now))).toBe(name);
  });
});
