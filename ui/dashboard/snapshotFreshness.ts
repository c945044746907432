/** Keeps a bot's latest change on screen against snapshot answers that were asked for before it. */
import type { TradingSnapshot } from '../common/hostRecords';

/**
 * For each bot id, how many snapshot requests had been sent when its latest settings save or run-state
 * change succeeded: an answer to one of those requests may show the bot as it was before.
 */
export type BotChanges = ReadonlyMap<string, number>;

/**
 * `answer`, the answer to request number `requested` (counted from 1), with every bot that changed
 * after that request was sent taken from `held` instead; a bot that `held` lacks is taken as answered.
 */
export function keepNewerChanges(held: TradingSnapshot | null, answer: TradingSnapshot, requested: number, changes: BotChanges): TradingSnapshot {
  const stale = (id: string) => requested <= (changes.get(id) ?? 0);
  const bots = answer.bots ?? [];
  if (!bots.some((bot) => stale(bot.id))) return answer;
  const heldBots = new Map((held?.bots ?? []).map((bot) => [bot.id, bot]));
  return { ...answer, bots: bots.map((bot) => (stale(bot.id) ? (heldBots.get(bot.id) ?? bot) : bot)) };
}
