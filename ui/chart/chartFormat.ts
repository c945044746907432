import type { Timeframe } from '../common/hostRecords';
import type { Bar } from './bars';

const NEW_YORK = 'America/New_York';

const dayLabel = new Intl.DateTimeFormat('en-US', { timeZone: NEW_YORK, month: 'short', day: 'numeric' });
const clockLabel = new Intl.DateTimeFormat('en-US', {
  timeZone: NEW_YORK,
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
});

/** A bar time in New York: "Dec 4" for daily bars, else "09:30" (24-hour clock). */
export function barTimeLabel(time: number, timeframe: Timeframe): string {
  const date = new Date(time * 1000);
  return timeframe === '1d' ? dayLabel.format(date) : clockLabel.format(date);
}

/** Decimals of prices near `reference`: 2 from 100 up, else 4; no bar counts as 100. */
export function pricePrecision(reference: Pick<Bar, 'close'> | null | undefined): 2 | 4 {
  return (reference?.close ?? 100) >= 100 ? 2 : 4;
}

export function formatPrice(price: number, precision: number): string {
  return price.toFixed(precision);
}
