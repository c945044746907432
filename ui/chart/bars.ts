import type { Candle } from '../common/hostRecords';

/** A candle placed on the time axis: `time` is whole seconds since the Unix epoch. */
export interface Bar {
  time: number;
  open: number;
  high: number;
  low: number;
  close: number;
}

// "2025-03-14T13:30:00Z" or with milliseconds: read directly, as the date parser is slow for long lists.
const UTC_TEXT = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.\d+)?Z$/;

/** Whole seconds since the epoch of a date-time text; NaN when the text is not a date. */
export function toBarTime(text: string): number {
  const utc = UTC_TEXT.exec(text);
  if (utc !== null) {
    const [, year, month, day, hour, minute, second] = utc;
    const milliseconds = Date.UTC(+year!, +month! - 1, +day!, +hour!, +minute!, +second!);
    // Out-of-range fields roll over in Date.UTC; such a text is left to the parser to refuse.
    const date = new Date(milliseconds);
    if (date.getUTCMonth() === +month! - 1 && date.getUTCDate() === +day! && date.getUTCHours() === +hour! && date.getUTCMinutes() === +minute! && date.getUTCSeconds() === +second!) {
      return milliseconds / 1000;
    }
  }
  return Math.floor(Date.parse(text) / 1000);
}

/**
 * The bars of `candles`, oldest first. Candles whose time does not parse, or does not follow the
 * previous bar's time, are left out: the axis needs strictly rising times. `previous` (the candles and
 * bars of the last call) lets unchanged candles keep their bar object, so that a refresh of a long
 * list neither parses every date again nor looks changed where it is not.
 */
export function toBars(candles: readonly Candle[], previous?: { candles: readonly Candle[]; bars: readonly Bar[] }): Bar[] {
  const bars: Bar[] = [];
  const reusable = previous !== undefined && previous.candles.length === previous.bars.length;
  let lastTime = -Infinity;
  for (let index = 0; index < candles.length; index += 1) {
    const candle = candles[index]!;
    const old = reusable ? previous.candles[index] : undefined;
    const oldBar = reusable ? previous.bars[index] : undefined;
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

function barOf(time: number, { open, high, low, close }: Candle): Bar {
  return { time, open, high, low, close };
}

function sameValues(bar: Bar, candle: Candle): boolean {
  return bar.open === candle.open && bar.high === candle.high && bar.low === candle.low && bar.close === candle.close;
}
