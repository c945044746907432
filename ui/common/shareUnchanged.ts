/**
 * `next` with every part that equals the same part of `previous` replaced by the previous one, so
 * that views comparing by reference skip what an answer did not change. Works on decoded JSON
 * (plain objects, arrays and primitives); the result equals `next` in value. In lists, items that
 * moved because others were added or removed before them are found again.
 */
export function shareUnchanged<T>(previous: unknown, next: T): T {
  if (Object.is(previous, next)) return next;
  if (Array.isArray(next)) return (Array.isArray(previous) ? shareList(previous, next) : next) as T;
  if (!isPlainObject(next) || !isPlainObject(previous)) return next;
  const keys = Object.keys(next);
  let same = keys.length === Object.keys(previous).length;
  // A copy of `next` is made only once one of its members is replaced by a held one.
  let shared: Record<string, unknown> | null = null;
  for (const key of keys) {
    const member = (next as Record<string, unknown>)[key];
    const kept = shareUnchanged(previous[key], member);
    if (!Object.is(kept, previous[key]) || !(key in previous)) same = false;
    if (kept !== member) {
      shared ??= { ...next };
      shared[key] = kept;
    }
  }
  return (same ? previous : (shared ?? next)) as T;
}

/** How far ahead a list item is looked for among the previous items, past removed ones. */
const SEARCH_AHEAD = 8;

function shareList(previous: readonly unknown[], next: readonly unknown[]): readonly unknown[] {
  let same = previous.length === next.length;
  let cursor = 0;
  const shared = next.map((item, index) => {
    for (let at = cursor; at < Math.min(previous.length, cursor + SEARCH_AHEAD); at += 1) {
      if (equalValues(previous[at], item)) {
        if (at !== index) same = false;
        cursor = at + 1;
        return previous[at];
      }
    }
    same = false;
    // A new item before the held one leaves the cursor there; otherwise the held one was replaced.
    if (cursor < previous.length && index + 1 < next.length && equalValues(previous[cursor], next[index + 1])) return item;
    cursor += 1;
    return shareUnchanged(previous[cursor - 1], item);
  });
  return same ? previous : shared;
}

function equalValues(a: unknown, b: unknown): boolean {
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return Object.is(a, b);
  if (a === b) return true;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let index = 0; index < a.length; index += 1) if (!equalValues(a[index], b[index])) return false;
    return true;
  }
  if (Array.isArray(b) || !isPlainObject(a) || !isPlainObject(b)) return false;
  // Members are walked without listing keys first, so that unequal objects (most often differing in
  // their first member) cost no allocation; the key counts are compared at the end. An enumerable
  // member of a shared prototype is met by both walks and counts alike.
  let members = 0;
  for (const key in a) {
    members += 1;
    const left = a[key];
    const right = b[key];
    // Most members are equal text or numbers: compared here without a call.
    if (left === right && left !== undefined && (left !== 0 || Object.is(left, right))) continue;
    if (!equalValues(left, right) || !Object.hasOwn(b, key)) return false;
  }
  for (const _key in b) members -= 1;
  return members === 0;
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== 'object' || value === null) return false;
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}
