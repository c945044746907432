import type { KeyValueStorage } from '../preferences';

/** Local storage for tests, over a map the test can read. */
export function memoryStorage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  const storage: KeyValueStorage = { getItem: (key) => map.get(key) ?? null, setItem: (key, value) => void map.set(key, value) };
  return { storage, map };
}
