/** Which trade signals alert: each id once, only for chosen bots, only when fresh, never on the learning poll. */
import { parseTime } from '../common/format';
import type { TradeSignal } from '../common/hostRecords';

export const SIGNAL_MAX_AGE_MS = 120_000;
export const MAX_NOTICES = 3;

export interface SignalMemory {
  /** Every signal id received while the dashboard lives; never pruned. */
  readonly seen: Set<string | number>;
  /** False until the first answer after alerts were switched on, which only learns. */
  primed: boolean;
}

export function newSignalMemory(): SignalMemory {
  return { seen: new Set(), primed: false };
}

/**
 * Takes one answer in a single step: marks every id seen and gives the signals to alert, oldest first.
 * `signals` is newest first, as the host lists them.
 */
export function takeNewSignals(
  memory: SignalMemory,
  signals: readonly TradeSignal[],
  enabledBots: ReadonlySet<string>,
  nowMs: number,
): TradeSignal[] {
  const fresh: TradeSignal[] = [];
  for (const signal of signals) {
    // Marking as we go also keeps an id that the answer repeats to one alert.
    if (!memory.seen.has(signal.id)) fresh.push(signal);
    memory.seen.add(signal.id);
  }
  if (!memory.primed) {
    memory.primed = true;
    return [];
  }
  return fresh
    .filter((signal) => {
      const time = parseTime(signal.time);
      return enabledBots.has(signal.botId) && time !== null && nowMs - time <= SIGNAL_MAX_AGE_MS;
    })
    .reverse();
}

/** The notices on screen after `added`: oldest first, the newest three. */
export function appendNotices(notices: readonly TradeSignal[], added: readonly TradeSignal[]): TradeSignal[] {
  return [...notices, ...added].slice(-MAX_NOTICES);
}

/** The switch list after turning `botId` on or off, in the order of switching on. */
export function switchSignalBot(bots: readonly string[], botId: string, on: boolean): string[] {
  const others = bots.filter((id) => id !== botId);
  return on ? [...others, botId] : others;
}

export function signalSideClass(side: string): string {
  return `signal-toast--${side.toLowerCase()}`;
}

/** The desktop notification of a signal: the card's bold line over its other two lines. */
export function signalDesktopAlert(signal: TradeSignal, locale: string | undefined): { title: string; body: string; tag: string } {
  const lines = signalNoticeLines(signal, locale);
  return { title: lines.title, body: `${lines.caption}\n${lines.prices}`, tag: `signal-${String(signal.id)}` };
}

/** The three lines of a notice card; prices in the user's own locale with at most four decimals. */
export function signalNoticeLines(signal: TradeSignal, locale: string | undefined): { caption: string; title: string; prices: string } {
  const price = new Intl.NumberFormat(locale, { maximumFractionDigits: 4 });
  let prices = `Entry ${price.format(signal.price)}`;
  if (signal.stopLoss != null) prices += ` · SL ${price.format(signal.stopLoss)}`;
  if (signal.takeProfit != null) prices += ` · TP ${price.format(signal.takeProfit)}`;
  return {
    caption: `${signal.botName} signal · ${signal.quantity} ${signal.quantity === 1 ? 'unit' : 'units'}`,
    title: `${signal.side} ${signal.symbol}`,
    prices,
  };
}
