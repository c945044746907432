import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { BotSettings } from '../common/hostRecords';
import { bot } from '../common/testing/fixtures';
import { DailyLimitGauge } from './DailyLimitGauge';

afterEach(cleanup);

const FLAT = { profit: 0, profitPct: 0, winRate: 0, tradeCount: 0, drawdown: 0 };

function limitedBot(settings: BotSettings | null, dayProfit: number) {
  return bot('v2', { settings, performance: { day: { ...FLAT, profit: dayProfit }, week: FLAT } });
}

const LIMITS: BotSettings = { capital: 5000, maxDailyLoss: 500, maxDailyWin: 1000, riskMultiplier: 1 };

describe('the daily-limit gauge', () => {
  it('is a meter named "Daily limits" whose value text tells the room on each side', () => {
    render(<DailyLimitGauge bot={limitedBot(LIMITS, -420)} />);
    const meter = screen.getByRole('meter', { name: 'Daily limits' });
    expect(meter.getAttribute('aria-valuemin')).toBe('-500');
    expect(meter.getAttribute('aria-valuemax')).toBe('1000');
    expect(meter.getAttribute('aria-valuenow')).toBe('-420');
    expect(meter.getAttribute('aria-valuetext')).toBe('Today’s P&L -$420.00 · $80.00 to loss limit · $1,420.00 to win limit');
    expect(meter.className).toContain('limit-gauge--near-loss');
    expect(meter.querySelector('.limit-gauge__tooltip')?.textContent).toBe('$80.00 to loss limit · $1,420.00 to win limit');
  });

  it('draws the fill from the zero mark to the P&L and keeps the marker inside the track past a limit', () => {
    const { container, rerender } = render(<DailyLimitGauge bot={limitedBot(LIMITS, 250)} />);
    const style = (part: string) => (container.querySelector(`.limit-gauge__${part}`) as HTMLElement).style;
    // Zero a third of the way along; +$250 half way.
    expect(parseFloat(style('zero').left)).toBeCloseTo(100 / 3, 6);
    expect(parseFloat(style('fill').left)).toBeCloseTo(100 / 3, 6);
    expect(parseFloat(style('fill').width)).toBeCloseTo(50 - 100 / 3, 6);
    expect(parseFloat(style('marker').left)).toBeCloseTo(50, 6);

    rerender(<DailyLimitGauge bot={limitedBot(LIMITS, -900)} />);
    expect(parseFloat(style('marker').left)).toBe(0);
    expect(parseFloat(style('fill').left)).toBe(0);
    expect(parseFloat(style('fill').width)).toBeCloseTo(100 / 3, 6);
    expect(screen.getByRole('meter').getAttribute('aria-valuenow')).toBe('-500');
    expect(screen.getByRole('meter').className).toContain('limit-gauge--loss-reached');
  });

  it('shows nothing until both limits are set, and appears once they are', () => {
    const { rerender } = render(<DailyLimitGauge bot={limitedBot({ ...LIMITS, maxDailyWin: null }, 100)} />);
    expect(screen.queryByRole('meter')).toBeNull();
    rerender(<DailyLimitGauge bot={limitedBot(null, 100)} />);
    expect(screen.queryByRole('meter')).toBeNull();
    rerender(<DailyLimitGauge bot={limitedBot(LIMITS, 100)} />);
    expect(screen.getByRole('meter', { name: 'Daily limits' }).className).toContain('limit-gauge--clear');
  });
});
