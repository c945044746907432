/**
 * `next` with every part that equals the same part of `previous` replaced by the previous one, so
 * that views comparing by reference skip what an answer did not change. Works on decoded JSON
 * (plain objects, arrays and primitives); the result equals `next` in value.
 */
export function shareUnchanged<T>(previous: unknown, next: T): T {
  if (Object.is(previous, next)) return next;
  if (Array.isArray(next)) {
    if (!Array.isArray(previous)) return next;
    let same = previous.length === next.length;
    let byText: Map<string, unknown> | null = null;
    const shared = next.map((item: unknown, index) => {
      const kept = shareUnchanged(previous[index], item);
      if (kept === previous[index]) return kept;
      same = false;
      // A list that gained or lost items at its start: find the unchanged item elsewhere.
      if (typeof item !== 'object' || item === null) return kept;
      byText ??= new Map(previous.map((old: unknown) => [JSON.stringify(old), old]));
      return byText.get(JSON.stringify(item)) ?? kept;
    });
    return (same ? previous : shared) as T;
  }
  if (!isPlainObject(next) || !isPlainObject(previous)) return next;
  const keys = Object.keys(next);
  let same = keys.length === Object.keys(previous).length;
  const shared: Record<string, unknown> = {};
  for (const key of keys) {
    const kept = shareUnchanged(previous[key], next[key]);
    if (kept !== previous[key] || !(key in previous)) same = false;
    shared[key] = kept;
  }
  return (same ? previous : shared) as T;
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== 'object' || value === null) return false;
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}
