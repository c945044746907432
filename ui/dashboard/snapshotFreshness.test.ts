import { describe, expect, it } from 'vitest';
import type { TradingSnapshot } from '../common/hostRecords';
import { bot } from '../common/testing/fixtures';
import { keepNewerChanges } from './snapshotFreshness';

const HELD: TradingSnapshot = { bots: [bot('m1', { status: 'Live' }), bot('v2', { status: 'Live' })], marketDate: '2025-01-06' };
const ANSWER: TradingSnapshot = { bots: [bot('m1', { status: 'Paused' }), bot('v2', { status: 'Paused' }), bot('n3')], marketDate: '2025-01-07' };

const statuses = (snapshot: TradingSnapshot) => snapshot.bots?.map((entry) => `${entry.id} ${entry.status}`);

describe('an answer against the bots changed since its request', () => {
  it.each<[string, number, Record<string, number>, string[]]>([
    ['no change', 1, {}, ['m1 Paused', 'v2 Paused', 'n3 Live']],
    ['a change after the request: that bot stays as held', 3, { v2: 3 }, ['m1 Paused', 'v2 Live', 'n3 Live']],
    ['a change after an earlier request only', 4, { v2: 3 }, ['m1 Paused', 'v2 Paused', 'n3 Live']],
    ['changes of two bots', 2, { m1: 2, v2: 5 }, ['m1 Live', 'v2 Live', 'n3 Live']],
    ['a changed bot that is not held is taken as answered', 1, { n3: 1 }, ['m1 Paused', 'v2 Paused', 'n3 Live']],
  ])('%s', (_case, requested, changes, shown) => {
    const kept = keepNewerChanges(HELD, ANSWER, requested, new Map(Object.entries(changes)));
    expect(statuses(kept)).toEqual(shown);
    expect(kept.marketDate).toBe('2025-01-07');
  });

  it('keeps the held bot object itself, and the answer itself when nothing is stale', () => {
    expect(keepNewerChanges(HELD, ANSWER, 2, new Map([['v2', 2]])).bots?.[1]).toBe(HELD.bots?.[1]);
    expect(keepNewerChanges(HELD, ANSWER, 3, new Map([['v2', 2]]))).toBe(ANSWER);
    expect(keepNewerChanges(null, ANSWER, 1, new Map([['v2', 1]])).bots?.[1]).toBe(ANSWER.bots?.[1]);
  });
});
