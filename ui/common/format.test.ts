import { describe, expect, it, vi } from 'vitest';
import {
  formatEtTime,
  formatFixed,
  formatMarketDay,
  formatTradePrice,
  formatUpdatedAgo,
  formatUsd,
  formatUsdWhole,
  signClass,
  signedUsd,
  tradeResult,
} from './format';

describe('money', () => {
  it.each([
    [1234.5, '$1,234.50'],
    [-3, '-$3.00'],
    [0, '$0.00'],
    [-0, '$0.00'],
    [-0.001, '$0.00'],
    [0.125, '$0.13'],
    [-0.125, '-$0.13'],
    [1_000_000, '$1,000,000.00'],
  ])('formatUsd(%d) is %s', (value, text) => {
    expect(formatUsd(value)).toBe(text);
  });

  it.each([
    [25130.6, '$25,131'],
    [25130.5, '$25,131'],
    [-2.5, '-$3'],
    [-0.4, '$0'],
  ])('formatUsdWhole(%d) is %s', (value, text) => {
    expect(formatUsdWhole(value)).toBe(text);
  });

  it.each([
    [12.5, '+$12.50', 'positive'],
    [0, '$0.00', ''],
    [-3, '-$3.00', 'negative'],
  ])('a profit of %d reads %s in class "%s"', (profit, text, className) => {
    expect(signedUsd(profit)).toBe(text);
    expect(signClass(profit)).toBe(className);
  });

  it.each([
    [null, 'Open', 'trade-open'],
    [0, '+$0.00', 'positive'],
    [41.2, '+$41.20', 'positive'],
    [-7.25, '-$7.25', 'negative'],
  ])('a trade result of %s reads %s in class %s', (pnl, text, className) => {
    expect(tradeResult(pnl)).toEqual({ text, className });
  });

  it.each([
    [-3.256, 2, '-3.26'],
    [0.005, 2, '0.01'],
    [-0.004, 2, '0.00'],
    [62.45, 1, '62.5'],
    [1234.5, 1, '1234.5'],
  ])('formatFixed(%d, %d) is %s', (value, digits, text) => {
    expect(formatFixed(value, digits)).toBe(text);
  });

  it('prices keep up to four decimals with grouping', () => {
    expect([formatTradePrice(5123.25), formatTradePrice(1.234567), formatTradePrice(12)]).toEqual(['5,123.25', '1.2346', '12']);
  });
});

describe('times', () => {
  it.each([
    ['2025-01-06T14:35:00Z', '09:35'],
    ['2025-07-07T13:35:00Z', '09:35'],
    ['2025-01-06T05:00:00Z', '00:00'],
    ['2025-01-07T04:59:00Z', '23:59'],
  ])('%s is %s in New York', (iso, clock) => {
    expect(formatEtTime(Date.parse(iso))).toBe(clock);
  });

  it.each([
    ['2025-01-05', 'Jan 5'],
    ['2025-03-09', 'Mar 9'],
    ['2024-12-31', 'Dec 31'],
    ['', null],
    ['2025-02-30', null],
    ['March 9', null],
  ])('market day %s reads %s', (day, label) => {
    expect(formatMarketDay(day)).toBe(label);
  });

  it.each(['Pacific/Honolulu', 'Pacific/Kiritimati'])('reads Mar 9 on a machine in %s', (zone) => {
    vi.stubEnv('TZ', zone);
    try {
      expect(formatMarketDay('2025-03-09')).toBe('Mar 9');
    } finally {
      vi.unstubAllEnvs();
    }
  });

  const now = Date.parse('2025-01-06T15:00:00Z');
  it.each([
    [null, 'Waiting for market data'],
    [now - 89_000, 'Updated just now'],
    [now - 89_999, 'Updated just now'],
    [now - 90_000, 'Updated 1m ago'],
    [now - 12 * 60_000, 'Updated 12m ago'],
    [now - 3_599_000, 'Updated 59m ago'],
    [now - 3_600_000, 'Updated 09:00 ET'],
    [now + 60_000, 'Updated just now'],
  ])('formatUpdatedAgo(%s) is %s', (time, text) => {
    expect(formatUpdatedAgo(time, now)).toBe(text);
  });
});
