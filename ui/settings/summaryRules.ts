/** The settings view's performance summary over all bots, and its stored period. */
import { formatFixed, signClass, signedUsd, type SignClass } from '../common/format';
import type { BotPerformance, BotSnapshot } from '../common/hostRecords';
import { read, write, type KeyValueStorage } from '../common/preferences';

export type SummaryPeriod = 'day' | 'week' | 'allTime';

export const SUMMARY_PERIOD_KEY = 'quarrow-settings-analytics-period';

export const SUMMARY_PERIODS: readonly { period: SummaryPeriod; label: string; caption: string }[] = [
  { period: 'day', label: 'Day', caption: 'Today · New York time' },
  { period: 'week', label: 'Week', caption: 'Last 7 days' },
  { period: 'allTime', label: 'All time', caption: 'Since each bot began' },
];

const NO_VALUE = '—';
const NO_CLOSED_TRADES = 'No closed trades';

export function readSummaryPeriod(storage: KeyValueStorage): SummaryPeriod {
  const stored = read(storage, SUMMARY_PERIOD_KEY);
  return stored === 'week' || stored === 'allTime' ? stored : 'day';
}

export function writeSummaryPeriod(storage: KeyValueStorage, period: SummaryPeriod): void {
  write(storage, SUMMARY_PERIOD_KEY, period);
}

interface RankedBot {
  name: string;
  profit: number;
}

export interface PerformanceSummary {
  /** Whether any bot has figures for the period. */
  hasFigures: boolean;
  totalProfit: number;
  closedTrades: number;
  /** Win rate in percent, each bot weighted by its closed trades; 0 without closed trades. */
  winRate: number;
  /** Among bots with closed trades, the highest and lowest profit; the earlier bot wins a tie. */
  best: RankedBot | null;
  worst: RankedBot | null;
}

/** Sums up, in snapshot order, the bots that have figures for `period`. */
export function summarize(bots: readonly BotSnapshot[], period: SummaryPeriod): PerformanceSummary {
  const counted = bots.flatMap((bot) => {
    const figures: BotPerformance | undefined = bot.performance[period];
    return figures === undefined ? [] : [{ name: bot.name, figures }];
  });
  const totalProfit = counted.reduce((sum, { figures }) => sum + figures.profit, 0);
  const closedTrades = counted.reduce((sum, { figures }) => sum + figures.tradeCount, 0);
  const wins = counted.reduce((sum, { figures }) => sum + (figures.winRate / 100) * figures.tradeCount, 0);
  let best: RankedBot | null = null;
  let worst: RankedBot | null = null;
  for (const { name, figures } of counted) {
    if (figures.tradeCount <= 0) continue;
    if (best === null || figures.profit > best.profit) best = { name, profit: figures.profit };
    if (worst === null || figures.profit < worst.profit) worst = { name, profit: figures.profit };
  }
  return {
    hasFigures: counted.length > 0,
    totalProfit,
    closedTrades,
    winRate: closedTrades === 0 ? 0 : (wins / closedTrades) * 100,
    best,
    worst,
  };
}

/** One of the summary's four figures as it is shown: its value and the small line under it. */
export interface SummaryFigure {
  value: string;
  valueClass: SignClass;
  note: string;
  noteClass: SignClass;
}

function rankedFigure(bot: RankedBot | null): SummaryFigure {
  return bot === null
    ? { value: NO_VALUE, valueClass: '', note: NO_CLOSED_TRADES, noteClass: '' }
    : { value: bot.name, valueClass: '', note: signedUsd(bot.profit), noteClass: signClass(bot.profit) };
}

/** The texts of the four figures: cumulative P&L, combined win rate, best bot, worst bot. */
export function summaryFigures(summary: PerformanceSummary): {
  profit: SummaryFigure;
  winRate: SummaryFigure;
  best: SummaryFigure;
  worst: SummaryFigure;
} {
  const { hasFigures, totalProfit, closedTrades, winRate } = summary;
  return {
    profit: {
      value: hasFigures ? signedUsd(totalProfit) : NO_VALUE,
      valueClass: hasFigures ? signClass(totalProfit) : '',
      note: `${closedTrades} closed trades`,
      noteClass: '',
    },
    winRate: {
      value: hasFigures ? `${formatFixed(winRate, 1)}%` : NO_VALUE,
      valueClass: '',
      note: 'Weighted across all bots',
      noteClass: '',
    },
    best: rankedFigure(summary.best),
    worst: rankedFigure(summary.worst),
  };
}
