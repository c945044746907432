/** The trades of a list as an RFC 4180 file: one row per trade, every member, times in UTC and New York time. */
import { parseTime } from '../common/format';
import type { TradeRecord } from '../common/hostRecords';

const COLUMNS = [
  'id',
  'runId',
  'symbol',
  'timeUtc',
  'timeNewYork',
  'candleTimeUtc',
  'candleTimeNewYork',
  'intent',
  'side',
  'price',
  'pnl',
  'reason',
  'stopLoss',
  'takeProfit',
  'requestedPrice',
] as const;

const newYorkParts = new Intl.DateTimeFormat('en-US', {
  timeZone: 'America/New_York',
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
  fractionalSecondDigits: 3,
  hourCycle: 'h23',
  timeZoneName: 'longOffset',
});

/** A field quoted when it holds a comma, a quote or a line break; inner quotes doubled. */
export function csvField(value: string | number | null | undefined): string {
  const text = value == null ? '' : String(value);
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

/** "2025-01-06T09:35:00.000-05:00": the New York wall clock with its offset from UTC. */
export function newYorkIso(timeMs: number): string {
  const part: Record<string, string> = {};
  for (const { type, value } of newYorkParts.formatToParts(new Date(timeMs))) part[type] = value;
  // "GMT-05:00", or "GMT" alone when the offset is zero.
  const offset = part.timeZoneName === 'GMT' ? '+00:00' : (part.timeZoneName ?? '').slice(3);
  return `${part.year}-${part.month}-${part.day}T${part.hour}:${part.minute}:${part.second}.${part.fractionalSecond}${offset}`;
}

/** The UTC and New York forms of a date-time text; a text the parser cannot read stays as sent, in the UTC column. */
function bothTimes(text: string | undefined): [string, string] {
  if (text === undefined) return ['', ''];
  const ms = parseTime(text);
  return ms === null ? [text, ''] : [new Date(ms).toISOString(), newYorkIso(ms)];
}

function row(trade: TradeRecord): string {
  const [timeUtc, timeNewYork] = bothTimes(trade.time);
  const [candleTimeUtc, candleTimeNewYork] = bothTimes(trade.candleTime);
  const fields: Partial<Record<(typeof COLUMNS)[number], string | number | null>> = {
    ...trade,
    timeUtc,
    timeNewYork,
    candleTimeUtc,
    candleTimeNewYork,
  };
  return COLUMNS.map((column) => csvField(fields[column])).join(',');
}

/** The header and one row per trade, in the order given, each line ended by CR LF. */
export function tradesCsv(trades: readonly TradeRecord[]): string {
  return [COLUMNS.join(','), ...trades.map(row)].map((line) => `${line}\r\n`).join('');
}

/** "quarrow-v2-trades-2025-01-06.csv": the bot's id, kept to letters, digits and "-", and the New York day of `nowMs`. */
export function tradesFileName(botId: string, nowMs: number): string {
  return `quarrow-${botId.replace(/[^A-Za-z0-9-]/g, '-')}-trades-${newYorkIso(nowMs).slice(0, 10)}.csv`;
}
