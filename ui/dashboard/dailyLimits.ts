/** Where a bot's P&L of the day stands between its daily loss and win limits. */
import { formatUsd, signedUsd } from '../common/format';
import type { BotSnapshot } from '../common/hostRecords';

/** Within this share of a limit's size from the limit, the gauge warns. */
export const NEAR_LIMIT_SHARE = 0.2;

export type LimitTone = 'clear' | 'near-loss' | 'near-win' | 'loss-reached' | 'win-reached';

export interface DailyLimitGauge {
  /** The loss limit as a negative amount: the left end of the track. */
  min: number;
  /** The win limit: the right end of the track. */
  max: number;
  /** The day's P&L held within the track. */
  value: number;
  /** Places along the track from 0 (left end) to 1 (right end). */
  zeroAt: number;
  valueAt: number;
  tone: LimitTone;
  /** "$380.00 to loss limit" or "Loss limit reached"; likewise for the win side. */
  lossRoom: string;
  winRoom: string;
  /** The whole reading for assistive technology. */
  valueText: string;
}

/** Money in whole cents, so that a limit reached to the cent is reached and 80 % of a limit is exactly 80 %. */
function cents(amount: number): number {
  return Math.round(amount * 100);
}

/** A limit counts when it is at least a cent; null, absent or anything else means none. */
function limitOf(amount: number | null | undefined): number | null {
  return typeof amount === 'number' && Number.isFinite(amount) && cents(amount) > 0 ? amount : null;
}

function roomText(room: number, side: 'Loss' | 'Win'): string {
  return cents(room) <= 0 ? `${side} limit reached` : `${formatUsd(room)} to ${side.toLowerCase()} limit`;
}

/**
 * The gauge of `bot`'s daily limits, read against its P&L of the day (the `day` period, as the
 * workspace shows it); none unless both limits are set.
 */
export function dailyLimitGauge(bot: BotSnapshot): DailyLimitGauge | null {
  const loss = limitOf(bot.settings?.maxDailyLoss);
  const win = limitOf(bot.settings?.maxDailyWin);
  if (loss === null || win === null) return null;
  const profit = bot.performance.day.profit;
  const value = Math.min(Math.max(profit, -loss), win);
  const lossRoom = roomText(loss + profit, 'Loss');
  const winRoom = roomText(win - profit, 'Win');
  return {
    min: -loss,
    max: win,
    value,
    zeroAt: loss / (loss + win),
    valueAt: (value + loss) / (loss + win),
    tone: toneOf(cents(loss + profit) / cents(loss), cents(win - profit) / cents(win)),
    lossRoom,
    winRoom,
    valueText: `Today’s P&L ${signedUsd(profit)} · ${lossRoom} · ${winRoom}`,
  };
}

/** From the share of each limit still left: reached at none, near within the warning share. */
function toneOf(lossShareLeft: number, winShareLeft: number): LimitTone {
  if (lossShareLeft <= 0) return 'loss-reached';
  if (winShareLeft <= 0) return 'win-reached';
  if (lossShareLeft <= NEAR_LIMIT_SHARE) return 'near-loss';
  if (winShareLeft <= NEAR_LIMIT_SHARE) return 'near-win';
  return 'clear';
}
