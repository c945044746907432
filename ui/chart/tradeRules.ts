import type { TradeRecord } from '../common/hostRecords';
import { toBarTime, toEpochMilliseconds, type Bar } from './bars';

export type Direction = 'long' | 'short';

/** An entry with the exit that closed it; `exit` is null while the position is open. */
export interface TradePair {
  direction: Direction;
  entry: TradeRecord;
  exit: TradeRecord | null;
}

export interface RiskLevels {
  stopLoss: number | null;
  takeProfit: number | null;
  /** The stop lies on the profitable side of the entry. */
  stopLocksProfit: boolean;
}

/** The take-profit and stop area of one position, in bar times and prices. */
export interface RiskZone extends RiskLevels {
  id: string;
  startTime: number;
  endTime: number;
  entryPrice: number;
  open: boolean;
}

const DEFAULT_RUN = 'run';

function directionOf(intent: string): Direction | null {
  if (intent.endsWith('long')) return 'long';
  if (intent.endsWith('short')) return 'short';
  return null;
}

/** The positions of `symbol`: closed pairs in the order of their exits, then the open ones. */
export function pairTrades(trades: readonly TradeRecord[], symbol: string): TradePair[] {
  const ordered = trades
    .filter((trade) => trade.symbol === symbol)
    .map((trade) => ({ trade, time: toEpochMilliseconds(trade.time) }))
    // Array.prototype.sort is stable: trades still equal keep their order.
    .sort((a, b) => a.time - b.time || (a.trade.id ?? 0) - (b.trade.id ?? 0));

  const pairs: TradePair[] = [];
  // A Map iterates in first-insertion order, which a re-opened key keeps.
  const openEntries = new Map<string, { direction: Direction; entry: TradeRecord } | null>();
  for (const { trade } of ordered) {
    const direction = directionOf(trade.intent);
    if (direction === null) continue;
    const key = `${trade.runId ?? DEFAULT_RUN}:${symbol}:${direction}`;
    if (trade.intent === `enter_${direction}`) {
      openEntries.set(key, { direction, entry: trade });
    } else if (trade.intent === `exit_${direction}`) {
      const open = openEntries.get(key);
      if (open) {
        pairs.push({ ...open, exit: trade });
        openEntries.set(key, null);
      }
    }
  }
  for (const open of openEntries.values()) {
    if (open) pairs.push({ ...open, exit: null });
  }
  return pairs;
}

function counts(level: number | undefined): level is number {
  return level !== undefined && Number.isFinite(level) && level > 0;
}

/** The stop and target of a position, with an exit's requested price overriding either. */
export function resolveRiskLevels({ direction, entry, exit }: TradePair): RiskLevels {
  const sign = direction === 'long' ? 1 : -1;
  // Positive when `price` lies on the winning side of `reference`.
  const gain = (price: number, reference: number) => (price - reference) * sign;
  const entryPrice = entry.price;

  let stopLoss = counts(entry.stopLoss) && gain(entry.stopLoss, entryPrice) < 0 ? entry.stopLoss : null;
  let takeProfit = counts(entry.takeProfit) && gain(entry.takeProfit, entryPrice) > 0 ? entry.takeProfit : null;

  if (exit !== null && counts(exit.requestedPrice)) {
    const requested = exit.requestedPrice;
    const reason = exit.reason.toLowerCase();
    if (reason.includes('stop')) {
      if (takeProfit === null || gain(requested, takeProfit) < 0) stopLoss = requested;
    } else if (reason.includes('take profit')) {
      if (gain(requested, entryPrice) > 0) takeProfit = requested;
    }
  }

  return { stopLoss, takeProfit, stopLocksProfit: stopLoss !== null && gain(stopLoss, entryPrice) > 0 };
}

/**
 * The bar time at which `trade` is drawn: its bar (by `candleTime`, else `time`), or the nearest bar,
 * the earlier one on a tie. `bars` is non-empty and ordered oldest first.
 */
export function snapToCandle(bars: readonly Bar[], trade: TradeRecord): number {
  return bars[tradeBarIndex(bars, trade)]!.time;
}

/** The index of the bar at which `trade` is drawn (see `snapToCandle`). */
export function tradeBarIndex(bars: readonly Bar[], trade: TradeRecord): number {
  return snapIndex(bars, toBarTime(trade.candleTime ?? trade.time));
}

/** The index of the bar nearest to `time` (the earlier on a tie) in a non-empty, rising bar list. */
export function snapIndex(bars: readonly Bar[], time: number): number {
  let low = 0;
  let high = bars.length - 1;
  // Binary search for the first bar at or after `time`.
  while (low < high) {
    const middle = (low + high) >> 1;
    if (bars[middle]!.time < time) low = middle + 1;
    else high = middle;
  }
  if (low > 0 && time - bars[low - 1]!.time <= bars[low]!.time - time) {
    return low - 1;
  }
  return low;
}

/** One zone per position of `symbol` that has a stop or a target. */
export function buildRiskZones(trades: readonly TradeRecord[], bars: readonly Bar[], symbol: string): RiskZone[] {
  const newest = bars[bars.length - 1];
  if (newest === undefined) return [];
  const zones: RiskZone[] = [];
  for (const pair of pairTrades(trades, symbol)) {
    const levels = resolveRiskLevels(pair);
    if (levels.stopLoss === null && levels.takeProfit === null) continue;
    const { entry, exit } = pair;
    zones.push({
      id: `${entry.runId ?? DEFAULT_RUN}-${entry.id ?? entry.time}`,
      startTime: snapToCandle(bars, entry),
      endTime: exit === null ? newest.time : snapToCandle(bars, exit),
      entryPrice: entry.price,
      ...levels,
      open: exit === null,
    });
  }
  return zones;
}

// Every field of a trade record (a new field fails to compile until it is listed).
const TRADE_FIELDS = Object.keys({
  id: true,
  runId: true,
  symbol: true,
  time: true,
  candleTime: true,
  intent: true,
  side: true,
  price: true,
  pnl: true,
  reason: true,
  stopLoss: true,
  takeProfit: true,
  requestedPrice: true,
} satisfies Record<keyof TradeRecord, true>) as (keyof TradeRecord)[];

/** Whether two lists hold records with equal fields, in the same order. */
export function sameTradeLists(a: readonly TradeRecord[], b: readonly TradeRecord[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let index = 0; index < a.length; index += 1) {
    const first = a[index]!;
    const second = b[index]!;
    for (const field of TRADE_FIELDS) {
      if (!Object.is(first[field], second[field])) return false;
    }
  }
  return true;
}

/** Whether two records denote the same trade. */
export function sameTrade(a: TradeRecord, b: TradeRecord): boolean {
  if (a.id !== undefined && b.id !== undefined) {
    return a.id === b.id && a.runId === b.runId && a.symbol === b.symbol;
  }
  return a.time === b.time && a.symbol === b.symbol && a.intent === b.intent;
}
