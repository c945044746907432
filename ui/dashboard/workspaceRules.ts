/** The bot workspace's tables and rules: timeframes, tabs, the trade list, the run toggle and the focus time. */
import { parseTime } from '../common/format';
import type { BotSnapshot, Candle, Timeframe, TradeRecord } from '../common/hostRecords';
import type { Period } from '../common/preferences';

export interface TimeframeChoice {
  id: Timeframe;
  label: string;
  description: string;
}

export const TIMEFRAMES: readonly TimeframeChoice[] = [
  { id: '1m', label: '1m', description: '1 minute' },
  { id: '5m', label: '5m', description: '5 minutes' },
  { id: '15m', label: '15m', description: '15 minutes' },
  { id: '1h', label: '1H', description: '1 hour' },
  { id: '1d', label: '1D', description: 'Daily' },
];

export function timeframeDescription(id: Timeframe): string {
  return TIMEFRAMES.find((choice) => choice.id === id)?.description ?? id;
}

/** A symbol's tab label: the first "=F" removed. */
export function symbolTabLabel(symbol: string): string {
  return symbol.replace('=F', '');
}

/** The trades of `period`: the bot's list for that period when it has the map, else its recent trades. */
export function periodTrades(bot: BotSnapshot, period: Period): readonly TradeRecord[] {
  return bot.tradesByPeriod?.[period] ?? bot.trades ?? [];
}

/** Every trade of the period, newest first; a time the parser cannot read sorts last. */
export function tradesNewestFirst(trades: readonly TradeRecord[]): TradeRecord[] {
  const timeOf = (trade: TradeRecord) => parseTime(trade.time) ?? Number.NEGATIVE_INFINITY;
  return [...trades].sort((a, b) => timeOf(b) - timeOf(a));
}

/** The one-minute bars a candle cycle starts with: the snapshot's, for `1m` only. */
export function startingCandles(bot: BotSnapshot, symbol: string, timeframe: Timeframe): readonly Candle[] {
  return timeframe === '1m' ? (bot.candles?.[symbol] ?? []) : [];
}

export interface ToggleLook {
  text: string;
  className: string;
  disabled: boolean;
  /** The state a click asks for. */
  running: boolean;
}

/** The run toggle's sentence for a refusal without text of its own. */
export const RUN_FAILURE_FALLBACK = 'Could not update the bot';

/** The run toggle: pause a live bot, resume any other; "View only" for a viewer. */
export function toggleLook(status: string, canControl: boolean, busy: boolean): ToggleLook {
  const live = status === 'Live';
  const className = `bot-toggle bot-toggle--${live ? 'pause' : 'resume'}`;
  if (!canControl) return { text: 'View only', className, disabled: true, running: !live };
  const text = busy ? 'Updating…' : live ? 'Pause bot' : 'Resume bot';
  return { text, className, disabled: busy, running: !live };
}

export function statusClass(status: string): string {
  return `status-${status.toLowerCase()}`;
}

export interface FocusRequest {
  trade: TradeRecord;
  token: number;
}

/** The time in Unix seconds to centre the candle query on: the focused trade's, when it is of `symbol`. */
export function focusTime(request: FocusRequest | null, symbol: string): number | null {
  if (request === null || request.trade.symbol !== symbol) return null;
  const ms = parseTime(request.trade.time);
  return ms === null ? null : Math.floor(ms / 1000);
}

/** The freshness source: the newest bar's time, else the bot's own update time. */
export function freshnessTime(candles: readonly Candle[], updatedAt: string): number | null {
  const newest = candles[candles.length - 1];
  return parseTime(newest === undefined ? updatedAt : newest.time);
}
