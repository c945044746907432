import { describe, expect, it } from 'vitest';
import { applyAnswerPatch, diffAnswer, shareUnchanged } from './shareUnchanged';

const trade = (id: number, pnl: number | null = null) => ({ id, symbol: 'ES=F', side: 'BUY', pnl, time: `2025-03-10T14:0${id}:00Z` });

describe('sharing what an answer did not change', () => {
  it('keeps the previous value whole when nothing changed', () => {
    const previous = { bots: [{ id: 'v2', trades: [trade(1), trade(2)], settings: { capital: 5000 } }], marketDate: '2025-03-10' };
    expect(shareUnchanged(previous, structuredClone(previous))).toBe(previous);
  });

  it('keeps unchanged records and builds new ones only along a change', () => {
    const previous = { bots: [{ id: 'v2', trades: [trade(1), trade(2)] }, { id: 'gap-fade', trades: [trade(3)] }] };
    const next = structuredClone(previous);
    next.bots[0]!.trades.unshift(trade(4));
    next.bots[0]!.trades[2]!.pnl = 12.5;

    const shared = shareUnchanged(previous, next);
    expect(shared).toEqual(next);
    expect(shared).not.toBe(previous);
    expect(shared.bots[1]).toBe(previous.bots[1]);
    expect(shared.bots[0]!.trades[1]).toBe(previous.bots[0]!.trades[0]);
    expect(shared.bots[0]!.trades[2]).not.toBe(previous.bots[0]!.trades[1]);
    // The answer itself is left as it came.
    expect(next.bots[1]).not.toBe(previous.bots[1]);
    expect(next.bots[0]!.trades[1]).not.toBe(previous.bots[0]!.trades[0]);
  });

  const ids = (...list: number[]) => list.map((id) => trade(id));
  it.each([
    ['one newer at the start and the oldest gone', [1, 2, 3, 4], [0, 1, 2, 3]],
    ['the first gone', [1, 2, 3, 4], [2, 3, 4]],
    ['one gone in the middle', [1, 2, 3, 4], [1, 2, 4]],
    ['one added in the middle', [1, 2, 3], [1, 2, 9, 3]],
    ['one replaced in the middle', [1, 2, 3], [1, 7, 3]],
  ])('finds unchanged list items again with %s', (_case, before, after) => {
    const previous = ids(...before);
    const shared = shareUnchanged(previous, ids(...after));
    expect(shared).toEqual(ids(...after));
    shared.forEach((item, index) => {
      const held = previous.find((old) => old.id === after[index]);
      if (held !== undefined) expect(item).toBe(held);
    });
  });

  it.each([
    ['a key added', { a: 1 }, { a: 1, b: 2 }],
    ['a key removed', { a: 1, b: 2 }, { a: 1 }],
    ['a key renamed with the same value', { a: 1 }, { b: 1 }],
    ['an array shortened', [1, 2, 3], [1, 2]],
    ['an array grown', [1, 2], [1, 2, 3]],
    ['a list reversed', [{ a: 1 }, { a: 2 }, { a: 3 }], [{ a: 3 }, { a: 2 }, { a: 1 }]],
    ['an object that became an array', { 0: 1 }, [1]],
    ['null that became an object', null, { a: 1 }],
    ['a number that became a string', { a: 1 }, { a: '1' }],
  ])('takes the new value on %s', (_case, previous, next) => {
    const shared = shareUnchanged(previous, next);
    expect(shared).toEqual(next);
    expect(shared).not.toBe(previous);
  });

  it.each([
    ['a member renamed with the same value', { a: 1, b: 2 }, { a: 1, c: 2 }],
    ['a member added as null', { a: 1 }, { a: 1, b: null }],
    ['zero that became minus zero', { a: 0 }, { a: -0 }],
    ['null that became zero', { a: null }, { a: 0 }],
    ['a nested list grown', { a: [1] }, { a: [1, 1] }],
  ])('takes the new list item on %s', (_case, held, item) => {
    const previous = [{ id: 1 }, held, { id: 3 }];
    const shared = shareUnchanged(previous, [{ id: 1 }, item, { id: 3 }]);
    expect(shared).toEqual([{ id: 1 }, item, { id: 3 }]);
    expect(shared[1]).not.toBe(held);
    expect(shared[0]).toBe(previous[0]);
  });

  it('takes the new value when there was none before', () => {
    const next = { bots: [] };
    expect(shareUnchanged(null, next)).toBe(next);
  });
});

describe('a patch that crossed to another thread', () => {
  // The other thread diffs its own decoded copy of the previous answer; the patch, cloned on the
  // way back, is applied to the page's copy, whose objects the result must share.
  const across = <T>(previous: unknown, next: T): T =>
    applyAnswerPatch(previous, structuredClone(diffAnswer(structuredClone(previous), next))) as T;

  type Answer = { bots: { id: string; trades: ReturnType<typeof trade>[] }[] };
  it.each<[string, Answer, (previous: Answer) => Answer]>([
    ['nothing changed', { bots: [{ id: 'v2', trades: [trade(1), trade(2)] }] }, (p) => p],
    ['one newer trade and the oldest gone', { bots: [{ id: 'v2', trades: [trade(1), trade(2), trade(3)] }] },
      (p) => ({ bots: [{ ...p.bots[0]!, trades: [trade(0), ...p.bots[0]!.trades.slice(0, 2)] }] })],
    ['a trade changed in place', { bots: [{ id: 'v2', trades: [trade(1), trade(2)] }, { id: 'm1', trades: [trade(5)] }] },
      (p) => ({ bots: [{ ...p.bots[0]!, trades: [p.bots[0]!.trades[0]!, trade(2, 40)] }, p.bots[1]!] })],
    ['a bot added and one gone', { bots: [{ id: 'a', trades: [] }, { id: 'b', trades: [trade(1)] }] },
      (p) => ({ bots: [p.bots[1]!, { id: 'c', trades: [] }] })],
  ])('shares with the page\'s copy what %s left alone', (_case, previous, change) => {
    const next = structuredClone(change(structuredClone(previous)));
    const shared = across(previous, next);
    expect(shared).toEqual(next);
    // Whatever the page's own sharing keeps, the patch keeps too.
    const expected = shareUnchanged(previous, next);
    const heldParts = (value: unknown): unknown[] => {
      const found: unknown[] = [];
      const walk = (part: unknown) => {
        if (typeof part !== 'object' || part === null) return;
        found.push(part);
        Object.values(part).forEach(walk);
      };
      walk(value);
      return found;
    };
    const previousParts = new Set(heldParts(previous));
    const sharedParts = heldParts(shared).filter((part) => previousParts.has(part));
    const expectedParts = heldParts(expected).filter((part) => previousParts.has(part));
    expect(sharedParts).toEqual(expectedParts);
    expect(sharedParts.length).toBeGreaterThan(0);
  });

  it('keeps a member named __proto__ a member and the prototype alone', () => {
    const previous = JSON.parse('{"__proto__": {"polluted": true}, "list": [1, 2]}');
    const next = JSON.parse('{"__proto__": {"polluted": true}, "list": [1, 2, 3]}');
    const shared = across(previous, next) as Record<string, unknown>;
    expect(Object.getPrototypeOf(shared)).toBe(Object.prototype);
    expect(Object.hasOwn(shared, '__proto__')).toBe(true);
    expect(shared).toEqual(next);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});
