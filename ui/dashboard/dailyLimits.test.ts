import { describe, expect, it } from 'vitest';
import type { BotSettings } from '../common/hostRecords';
import { bot } from '../common/testing/fixtures';
import { dailyLimitGauge } from './dailyLimits';

const FLAT = { profit: 0, profitPct: 0, winRate: 0, tradeCount: 0, drawdown: 0 };

function limited(maxDailyLoss: number | null, maxDailyWin: number | null, dayProfit: number, weekProfit = 0) {
  const settings: BotSettings = { capital: null, maxDailyLoss, maxDailyWin, riskMultiplier: 1 };
  return bot('v2', { settings, performance: { day: { ...FLAT, profit: dayProfit }, week: { ...FLAT, profit: weekProfit } } });
}

describe('the daily-limit gauge', () => {
  // Loss limit 500 and win limit 1,000: the zero mark sits a third of the way along.
  it.each([
    ['at zero', 0, 'clear', 0, 1 / 3],
    ['just short of the loss warning', -399.99, 'clear', -399.99, (500 - 399.99) / 1500],
    ['at 80 % of the loss limit', -400, 'near-loss', -400, 100 / 1500],
    ['a cent before the loss limit', -499.99, 'near-loss', -499.99, 0.01 / 1500],
    ['at the loss limit', -500, 'loss-reached', -500, 0],
    ['beyond the loss limit', -812.5, 'loss-reached', -500, 0],
    ['just short of the win warning', 799.99, 'clear', 799.99, 1299.99 / 1500],
    ['at 80 % of the win limit', 800, 'near-win', 800, 1300 / 1500],
    ['at the win limit', 1000, 'win-reached', 1000, 1],
    ['beyond the win limit', 1250, 'win-reached', 1000, 1],
  ])('%s (P&L %d) is %s at %d', (_name, profit, tone, value, valueAt) => {
    const gauge = dailyLimitGauge(limited(500, 1000, profit))!;
    expect(gauge).toMatchObject({ min: -500, max: 1000, value, tone });
    expect(gauge.zeroAt).toBeCloseTo(1 / 3, 12);
    expect(gauge.valueAt).toBeCloseTo(valueAt, 12);
  });

  // 43 - 34.4 is 8.600000000000001 in floating point, a hair above a fifth of 43.
  it.each([
    ['near-loss', -34.4],
    ['near-win', 34.4],
    ['loss-reached', -42.999],
    ['win-reached', 42.996],
  ])('is %s at %d against limits of $43, counted to the cent', (tone, profit) => {
    expect(dailyLimitGauge(limited(43, 43, profit))!.tone).toBe(tone);
  });

  it.each([
    ['no settings', 'absent'],
    ['settings null', null],
    ['no loss limit', { capital: null, maxDailyLoss: null, maxDailyWin: 1000, riskMultiplier: 1 }],
    ['no win limit', { capital: 5000, maxDailyLoss: 500, maxDailyWin: null, riskMultiplier: 1 }],
    ['a zero limit', { capital: null, maxDailyLoss: 0, maxDailyWin: 1000, riskMultiplier: 1 }],
    ['a negative limit', { capital: null, maxDailyLoss: 500, maxDailyWin: -1000, riskMultiplier: 1 }],
    ['a limit under a cent', { capital: null, maxDailyLoss: 500, maxDailyWin: 0.004, riskMultiplier: 1 }],
  ] as const)('is hidden with %s', (_name, settings) => {
    expect(dailyLimitGauge(settings === 'absent' ? bot('v2') : bot('v2', { settings }))).toBeNull();
  });

  it('reads the P&L of the day whatever period the workspace shows', () => {
    expect(dailyLimitGauge(limited(500, 1000, -450, 2400))).toMatchObject({ value: -450, tone: 'near-loss' });
  });

  it.each([
    [120, '$620.00 to loss limit', '$880.00 to win limit', 'Today’s P&L +$120.00 · $620.00 to loss limit · $880.00 to win limit'],
    [-500, 'Loss limit reached', '$1,500.00 to win limit', 'Today’s P&L -$500.00 · Loss limit reached · $1,500.00 to win limit'],
    [1250.5, '$1,750.50 to loss limit', 'Win limit reached', 'Today’s P&L +$1,250.50 · $1,750.50 to loss limit · Win limit reached'],
  ])('tells the room on each side at %d', (profit, lossRoom, winRoom, valueText) => {
    expect(dailyLimitGauge(limited(500, 1000, profit))).toMatchObject({ lossRoom, winRoom, valueText });
  });
});
