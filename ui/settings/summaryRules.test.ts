import { describe, expect, it } from 'vitest';
import type { BotPerformance } from '../common/hostRecords';
import { bot } from '../common/testing/fixtures';
import { readSummaryPeriod, summarize, summaryFigures, SUMMARY_PERIOD_KEY } from './summaryRules';

function figures(profit: number, winRate: number, tradeCount: number): BotPerformance {
  return { profit, profitPct: 0, winRate, tradeCount, drawdown: 0 };
}

const FLAT = figures(0, 0, 0);

/** A bot with `day` figures; week and all-time stay empty unless given. */
function botWith(name: string, day: BotPerformance, allTime?: BotPerformance) {
  return bot(name.toLowerCase(), { name, performance: { day, week: FLAT, ...(allTime === undefined ? {} : { allTime }) } });
}

describe('the performance summary', () => {
  it('weighs win rates by closed trades: 10 trades at 60 % and 30 at 40 % give 45.0 %, not 50.0 %', () => {
    const shown = summaryFigures(summarize([botWith('Alpha', figures(120, 60, 10)), botWith('Beta', figures(-20.5, 40, 30))], 'day'));
    expect(shown.winRate.value).toBe('45.0%');
    expect(shown.profit).toEqual({ value: '+$99.50', valueClass: 'positive', note: '40 closed trades', noteClass: '' });
  });

  it('with figures but no closed trades: 0 trades, 0.0 % and no best or worst bot', () => {
    const shown = summaryFigures(summarize([botWith('Alpha', figures(0, 0, 0)), botWith('Beta', figures(-12, 80, 0))], 'day'));
    expect(shown.profit).toEqual({ value: '-$12.00', valueClass: 'negative', note: '0 closed trades', noteClass: '' });
    expect(shown.winRate.value).toBe('0.0%');
    for (const ranked of [shown.best, shown.worst]) {
      expect(ranked).toEqual({ value: '—', valueClass: '', note: 'No closed trades', noteClass: '' });
    }
  });

  it('leaves bots without trades out of best and worst, and the first bot wins a tie', () => {
    const bots = [
      botWith('Idle', figures(900, 0, 0)),
      botWith('First', figures(250, 50, 4)),
      botWith('Second', figures(250, 50, 6)),
      botWith('Loser', figures(-75.25, 20, 5)),
      botWith('Also loser', figures(-75.25, 20, 5)),
    ];
    const shown = summaryFigures(summarize(bots, 'day'));
    expect(shown.best).toEqual({ value: 'First', valueClass: '', note: '+$250.00', noteClass: 'positive' });
    expect(shown.worst).toEqual({ value: 'Loser', valueClass: '', note: '-$75.25', noteClass: 'negative' });
  });

  it('names a single bot with closed trades both best and worst', () => {
    const summary = summarize([botWith('Solo', figures(0, 100, 1))], 'day');
    expect(summary.best).toEqual({ name: 'Solo', profit: 0 });
    expect(summary.worst).toEqual(summary.best);
    expect(summaryFigures(summary).best.noteClass).toBe('');
  });

  it('counts only bots with figures for the period: a bot without all-time figures drops out', () => {
    const bots = [botWith('Old', figures(10, 50, 2), figures(5000, 70, 100)), botWith('New', figures(10, 50, 2))];
    expect(summarize(bots, 'allTime')).toMatchObject({ totalProfit: 5000, closedTrades: 100, winRate: 70 });
  });

  it('shows dashes when no bot has figures for the period', () => {
    const shown = summaryFigures(summarize([botWith('New', figures(10, 50, 2))], 'allTime'));
    expect([shown.profit.value, shown.winRate.value, shown.best.value, shown.worst.value]).toEqual(['—', '—', '—', '—']);
    expect(shown.profit.note).toBe('0 closed trades');
    expect(summaryFigures(summarize([], 'day')).profit.value).toBe('—');
  });

  it('shows a zero total without sign or colour', () => {
    const shown = summaryFigures(summarize([botWith('Even', figures(0, 50, 2))], 'day'));
    expect(shown.profit).toMatchObject({ value: '$0.00', valueClass: '' });
  });
});

describe('the stored summary period', () => {
  it.each<[string | null, string]>([
    ['week', 'week'],
    ['allTime', 'allTime'],
    ['day', 'day'],
    ['alltime', 'day'],
    ['Week', 'day'],
    [null, 'day'],
  ])('%s reads as %s', (stored, period) => {
    const storage = { getItem: (key: string) => (key === SUMMARY_PERIOD_KEY ? stored : null), setItem: () => undefined };
    expect(readSummaryPeriod(storage)).toBe(period);
  });
});
