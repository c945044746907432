import { describe, expect, it } from 'vitest';
import { withDepartures, withoutDeparted, type Shown } from './departures';

const keyOf = (item: string) => item;
const shownOf = (...entries: string[]): Shown<string>[] =>
  entries.map((entry) => ({ key: entry.replace('~', ''), item: entry.replace('~', ''), leaving: entry.endsWith('~') }));
const written = (shown: readonly Shown<string>[]) => shown.map((entry) => `${entry.key}${entry.leaving ? '~' : ''}`);

describe('a list shown with its departures', () => {
  it.each([
    ['nothing before', [], ['a', 'b'], ['a', 'b']],
    ['an item added at the end', ['a', 'b'], ['a', 'b', 'c'], ['a', 'b', 'c']],
    ['the first item gone', ['a', 'b', 'c'], ['b', 'c'], ['a~', 'b', 'c']],
    ['a middle item gone', ['a', 'b', 'c'], ['a', 'c'], ['a', 'b~', 'c']],
    ['the last item gone and a new one added', ['a', 'b'], ['a', 'c'], ['a', 'b~', 'c']],
    ['every item gone', ['a', 'b'], [], ['a~', 'b~']],
    ['a leaving item kept while another leaves', ['a~', 'b', 'c'], ['c'], ['a~', 'b~', 'c']],
    ['a leaving item that comes back', ['a~', 'b'], ['a', 'b'], ['a', 'b']],
    ['items reordered', ['a', 'b', 'c'], ['c', 'a'], ['c', 'a', 'b~']],
  ])('with %s', (_case, before, items, expected) => {
    expect(written(withDepartures(shownOf(...before), items, keyOf))).toEqual(expected);
  });

  it('drops a leaving entry once its exit has ended, and only a leaving one', () => {
    const shown = shownOf('a~', 'b', 'c~');
    expect(written(withoutDeparted(shown, 'a'))).toEqual(['b', 'c~']);
    expect(withoutDeparted(shown, 'b')).toBe(shown);
    expect(withoutDeparted(shown, 'z')).toBe(shown);
  });
});
