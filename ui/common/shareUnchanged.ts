/**
 * Sharing what an answer did not change, so that views comparing by reference skip it. Works on
 * decoded JSON (plain objects, arrays and primitives). `diffAnswer` finds what changed and describes
 * it as a patch of plain data, which may cross to another thread; `applyAnswerPatch` builds the new
 * answer from the previous one and the patch; `shareUnchanged` does both at once.
 */

/** A previous list's items `from` to `from + count - 1`, unchanged. */
export interface ItemRun {
  readonly from: number;
  readonly count: number;
}

/** A list item built from the previous list's item `at`. */
export interface ItemChange {
  readonly at: number;
  readonly patch: AnswerPatch;
}

/** A new value, taken whole. */
export interface NewValue {
  readonly value: unknown;
}

export type AnswerPatch =
  | { readonly same: true }
  | NewValue
  /** An object: every member of the new one, in its order. */
  | { readonly members: Readonly<Record<string, AnswerPatch>> }
  | { readonly items: readonly (ItemRun | ItemChange | NewValue)[] };

const SAME: AnswerPatch = { same: true };

/** How far ahead a list item is looked for among the previous items, past removed ones. */
const SEARCH_AHEAD = 8;

/**
 * What changed from `previous` to `next`. In lists, items that moved because others were added or
 * removed before them are found again.
 */
export function diffAnswer(previous: unknown, next: unknown): AnswerPatch {
  if (Object.is(previous, next)) return SAME;
  if (Array.isArray(next)) return Array.isArray(previous) ? diffList(previous, next) : { value: next };
  if (!isPlainObject(next) || !isPlainObject(previous)) return { value: next };
  const keys = Object.keys(next);
  let same = keys.length === Object.keys(previous).length;
  let shares = false;
  const members: [string, AnswerPatch][] = [];
  for (const key of keys) {
    const member = next[key];
    const patch = diffAnswer(previous[key], member);
    if (!('same' in patch) || !Object.hasOwn(previous, key)) same = false;
    // Only a held object or list is worth a new object around it; equal text or numbers are not.
    if (!('value' in patch) && (!('same' in patch) || (typeof member === 'object' && member !== null))) shares = true;
    members.push([key, patch]);
  }
  if (same) return SAME;
  // Built with fromEntries, so that a member named "__proto__" stays a member.
  return shares ? { members: Object.fromEntries(members) } : { value: next };
}

function diffList(previous: readonly unknown[], next: readonly unknown[]): AnswerPatch {
  let same = previous.length === next.length;
  let cursor = 0;
  const items: (ItemRun | ItemChange | NewValue)[] = [];
  const keep = (at: number) => {
    const last = items.at(-1);
    if (last !== undefined && 'from' in last && last.from + last.count === at) items[items.length - 1] = { from: last.from, count: last.count + 1 };
    else items.push({ from: at, count: 1 });
  };
  next.forEach((item, index) => {
    for (let at = cursor; at < Math.min(previous.length, cursor + SEARCH_AHEAD); at += 1) {
      if (equalValues(previous[at], item)) {
        if (at !== index) same = false;
        cursor = at + 1;
        keep(at);
        return;
      }
    }
    same = false;
    // A new item before the held one leaves the cursor there; otherwise the held one was replaced.
    if (cursor < previous.length && index + 1 < next.length && equalValues(previous[cursor], next[index + 1])) {
      items.push({ value: item });
      return;
    }
    cursor += 1;
    const patch = diffAnswer(previous[cursor - 1], item);
    items.push('value' in patch ? patch : { at: cursor - 1, patch });
  });
  return same ? SAME : { items };
}

/** The answer that `patch` describes, sharing every unchanged part with `previous`. */
export function applyAnswerPatch(previous: unknown, patch: AnswerPatch): unknown {
  if ('same' in patch) return previous;
  if ('value' in patch) return patch.value;
  if ('members' in patch) {
    const held = previous as Record<string, unknown>;
    return Object.fromEntries(Object.entries(patch.members).map(([key, member]) => [key, applyAnswerPatch(held[key], member)]));
  }
  const held = previous as readonly unknown[];
  const list: unknown[] = [];
  for (const item of patch.items) {
    if ('from' in item) for (let at = item.from; at < item.from + item.count; at += 1) list.push(held[at]);
    else if ('at' in item) list.push(applyAnswerPatch(held[item.at], item.patch));
    else list.push(item.value);
  }
  return list;
}

/**
 * `next` with every part that equals the same part of `previous` replaced by the previous one; the
 * result equals `next` in value.
 */
export function shareUnchanged<T>(previous: unknown, next: T): T {
  return applyAnswerPatch(previous, diffAnswer(previous, next)) as T;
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
