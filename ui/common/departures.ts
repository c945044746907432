/** A list item as shown: present, or leaving (kept on screen while its exit plays). */
export interface Shown<T> {
  key: string;
  item: T;
  leaving: boolean;
}

/**
 * The list to show after `items` replaced what `previous` showed: every item in its new order, and
 * every earlier item that is gone marked as leaving, right after the item it followed before (at
 * the start when it followed none). An item that comes back while leaving is present again.
 */
export function withDepartures<T>(previous: readonly Shown<T>[], items: readonly T[], keyOf: (item: T) => string): Shown<T>[] {
  const keys = new Set(items.map(keyOf));
  const leavingAfter = new Map<string | null, Shown<T>[]>();
  let anchor: string | null = null;
  for (const entry of previous) {
    if (keys.has(entry.key)) {
      anchor = entry.key;
      continue;
    }
    const group = leavingAfter.get(anchor) ?? [];
    group.push(entry.leaving ? entry : { ...entry, leaving: true });
    leavingAfter.set(anchor, group);
  }
  const shown: Shown<T>[] = [...(leavingAfter.get(null) ?? [])];
  for (const item of items) {
    const key = keyOf(item);
    shown.push({ key, item, leaving: false }, ...(leavingAfter.get(key) ?? []));
  }
  return shown;
}

/** `shown` without the leaving entry `key` (its exit has ended); the same list when there is none. */
export function withoutDeparted<T>(shown: readonly Shown<T>[], key: string): readonly Shown<T>[] {
  return shown.some((entry) => entry.key === key && entry.leaving) ? shown.filter((entry) => !(entry.key === key && entry.leaving)) : shown;
}
