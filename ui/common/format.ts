/** Display functions shared by the views: US dollars, New York clock times, ages. */

const NEW_YORK = 'America/New_York';

const usd = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD', minimumFractionDigits: 2, maximumFractionDigits: 2 });
const usdWhole = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD', minimumFractionDigits: 0, maximumFractionDigits: 0 });
const etClock = new Intl.DateTimeFormat('en-US', { timeZone: NEW_YORK, hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
const etDay = new Intl.DateTimeFormat('en-US', { timeZone: NEW_YORK, month: 'short', day: 'numeric' });
const utcDay = new Intl.DateTimeFormat('en-US', { timeZone: 'UTC', month: 'short', day: 'numeric' });
const fixedFormats = new Map<number, Intl.NumberFormat>();

/** A value that rounds to zero shows no minus sign. */
function withoutNegativeZero(text: string): string {
  return /^-[^1-9]*$/.test(text) ? text.slice(1) : text;
}

/** $1,234.50 and -$3.00; halves round away from zero. */
export function formatUsd(value: number): string {
  return withoutNegativeZero(usd.format(value));
}

/** $25,131: rounded to whole dollars. */
export function formatUsdWhole(value: number): string {
  return withoutNegativeZero(usdWhole.format(value));
}

/** A number with exactly `digits` decimals and no grouping ("-3.25"). */
export function formatFixed(value: number, digits: number): string {
  let format = fixedFormats.get(digits);
  if (format === undefined) {
    format = new Intl.NumberFormat('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits, useGrouping: false });
    fixedFormats.set(digits, format);
  }
  return withoutNegativeZero(format.format(value));
}

/** "09:35": the 24-hour New York clock time of an instant in milliseconds. */
export function formatEtTime(timeMs: number): string {
  return etClock.format(new Date(timeMs));
}

/** "Jan 6": the New York calendar day of an instant in milliseconds. */
export function formatEtDay(timeMs: number): string {
  return etDay.format(new Date(timeMs));
}

/** "Jan 5" for "2025-01-05", read as a calendar day so that no time zone shifts it; null when malformed. */
export function formatMarketDay(day: string): string | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (match === null) return null;
  const [year, month, date] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const instant = new Date(Date.UTC(year, month - 1, date));
  // Rejects days such as 2025-02-30 that the calendar would roll over.
  if (instant.getUTCMonth() !== month - 1 || instant.getUTCDate() !== date) return null;
  return utcDay.format(instant);
}

/** How fresh data from `timeMs` is at `nowMs`; null means there is none. */
export function formatUpdatedAgo(timeMs: number | null, nowMs: number): string {
  if (timeMs === null || !Number.isFinite(timeMs)) return 'Waiting for market data';
  const ageSeconds = Math.max(0, Math.floor((nowMs - timeMs) / 1000));
  if (ageSeconds < 90) return 'Updated just now';
  if (ageSeconds < 3600) return `Updated ${Math.floor(ageSeconds / 60)}m ago`;
  return `Updated ${formatEtTime(timeMs)} ET`;
}

/** An instant of a date-time text in milliseconds, or null when the date parser cannot read it. */
export function parseTime(text: string | null | undefined): number | null {
  if (typeof text !== 'string' || text === '') return null;
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? null : ms;
}

/** "+$12.50" above zero, "$0.00" at zero, "-$3.00" below. */
export function signedUsd(profit: number): string {
  return `${profit > 0 ? '+' : ''}${formatUsd(profit)}`;
}

export type SignClass = 'positive' | 'negative' | '';

/** The colour class of a profit: none at zero. */
export function signClass(value: number): SignClass {
  return value > 0 ? 'positive' : value < 0 ? 'negative' : '';
}

/** A trade's result: "Open" while the position is open; zero counts as a gain. */
export function tradeResult(pnl: number | null): { text: string; className: string } {
  if (pnl === null) return { text: 'Open', className: 'trade-open' };
  return pnl >= 0 ? { text: `+${formatUsd(pnl)}`, className: 'positive' } : { text: formatUsd(pnl), className: 'negative' };
}

const tradePrice = new Intl.NumberFormat('en-US', { maximumFractionDigits: 4 });

/** A fill price with en-US grouping and at most four decimals. */
export function formatTradePrice(price: number): string {
  return tradePrice.format(price);
}
