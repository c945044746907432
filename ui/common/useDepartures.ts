import { useCallback, useState } from 'react';
import { withDepartures, withoutDeparted, type Shown } from './departures';

/**
 * `items` as shown with their exits: items that left stay, marked as leaving, until `departed(key)`
 * is called (when their exit animation ends).
 */
export function useDepartures<T>(items: readonly T[], keyOf: (item: T) => string): [readonly Shown<T>[], (key: string) => void] {
  const [state, setState] = useState(() => ({ items, shown: withDepartures<T>([], items, keyOf) as readonly Shown<T>[] }));
  let current = state;
  if (state.items !== items) {
    current = { items, shown: withDepartures(state.shown, items, keyOf) };
    setState(current);
  }
  const departed = useCallback((key: string) => setState((now) => ({ ...now, shown: withoutDeparted(now.shown, key) })), []);
  return [current.shown, departed];
}
