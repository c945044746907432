import type { Candle } from '../common/hostRecords';

/** A candle placed on the time axis: `time` is whole seconds since the Unix epoch. */
export interface Bar {
  time: number;
  open: number;
  high: number;
  low: number;
  close: number;
}

const DAYS_IN_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

function daysInMonth(year: number, month: number): number {
  const leap = year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
  return month === 2 && leap ? 29 : DAYS_IN_MONTH[month - 1]!;
}

/** The decimal number written from `from` up to `to` in `text`; NaN unless all are digits. */
function digits(text: string, from: number, to: number): number {
  let value = 0;
  for (let at = from; at < to; at += 1) {
    const digit = text.charCodeAt(at) - 48;
    if (!(digit >= 0 && digit <= 9)) return Number.NaN;
    value = value * 10 + digit;
  }
  return value;
}

/** Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1 to 12). */
function daysFromEpoch(year: number, month: number, day: number): number {
  // Years counted from March, so that the leap day ends a year.
  const marchYear = month <= 2 ? year - 1 : year;
  const era = Math.floor(marchYear / 400);
  const yearOfEra = marchYear - era * 400;
  const dayOfYear = Math.floor((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5) + day - 1;
  const dayOfEra = yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

/**
 * "2025-03-14T13:30:00Z", optionally with a fraction of a second, read without the date parser,
 * which is slow for long lists; null for any other form.
 */
function utcMilliseconds(text: string): number | null {
  const last = text.length - 1;
  if (last < 19 || text[4] !== '-' || text[7] !== '-' || text[10] !== 'T' || text[13] !== ':' || text[16] !== ':' || text[last] !== 'Z') {
    return null;
  }
  if (last > 19 && (text[19] !== '.' || last === 20 || Number.isNaN(digits(text, 20, last)))) return null;
  const year = digits(text, 0, 4);
  const month = digits(text, 5, 7);
  const day = digits(text, 8, 10);
  const hour = digits(text, 11, 13);
  const minute = digits(text, 14, 16);
  const second = digits(text, 17, 19);
  // Other fields roll over in the parser's rules or are refused: left to the parser.
  if (!(year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month) && hour < 24 && minute < 60 && second < 60)) {
    return null;
  }
  // The parser keeps whole milliseconds: the fraction's first three digits.
  let milliseconds = 0;
  for (let at = 20; at < 23; at += 1) milliseconds = milliseconds * 10 + (at < last ? text.charCodeAt(at) - 48 : 0);
  return ((daysFromEpoch(year, month, day) * 24 + hour) * 60 + minute) * 60_000 + second * 1000 + milliseconds;
}

/** Milliseconds since the epoch of a date-time text, as the date parser reads it; NaN when it is not a date. */
export function toEpochMilliseconds(text: string): number {
  return utcMilliseconds(text) ?? Date.parse(text);
}

/** Whole seconds since the epoch of a date-time text; NaN when the text is not a date. */
export function toBarTime(text: string): number {
  return Math.floor(toEpochMilliseconds(text) / 1000);
}

/**
 * The bars of `candles`, oldest first. Candles whose time does not parse, or does not follow the
 * previous bar's time, are left out: the axis needs strictly rising times. `previous` (the candles and
 * bars of the last call) lets unchanged candles keep their bar object, so that a refresh of a long
 * list neither parses every date again nor looks changed where it is not.
 */
export function toBars(candles: readonly Candle[], previous?: { candles: readonly Candle[]; bars: readonly Bar[] }): readonly Bar[] {
  const reusable = previous !== undefined && previous.candles.length === previous.bars.length;
  const oldCandles = reusable ? previous.candles : [];
  const oldBars = reusable ? previous.bars : [];
  // The unchanged beginning keeps its bars, as one copy; an unchanged list keeps the list itself.
  const shared = Math.min(candles.length, oldCandles.length);
  let kept = 0;
  while (kept < shared && sameCandle(candles[kept]!, oldCandles[kept]!)) kept += 1;
  if (kept === candles.length && kept === oldBars.length) return oldBars;
  const bars = oldBars.slice(0, kept);
  let lastTime = kept > 0 ? bars[kept - 1]!.time : -Infinity;
  for (let index = kept; index < candles.length; index += 1) {
    const candle = candles[index]!;
    const old = oldCandles[index];
    const oldBar = oldBars[index];
    let bar: Bar;
    if (old !== undefined && oldBar !== undefined && old.time === candle.time) {
      bar = sameValues(oldBar, candle) ? oldBar : barOf(oldBar.time, candle);
    } else {
      bar = barOf(toBarTime(candle.time), candle);
    }
    if (!(bar.time > lastTime)) {
      continue;
    }
    lastTime = bar.time;
    bars.push(bar);
  }
  return bars;
}

function sameCandle(a: Candle, b: Candle): boolean {
  return a.time === b.time && a.open === b.open && a.high === b.high && a.low === b.low && a.close === b.close;
}

function barOf(time: number, { open, high, low, close }: Candle): Bar {
  return { time, open, high, low, close };
}

function sameValues(bar: Bar, candle: Candle): boolean {
  return bar.open === candle.open && bar.high === candle.high && bar.low === candle.low && bar.close === candle.close;
}
