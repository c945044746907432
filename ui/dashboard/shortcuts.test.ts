import { describe, expect, it } from 'vitest';
import { SHORTCUTS, shortcutFor, stepThrough, type KeyPress } from './shortcuts';

function press(key: string, change: Partial<KeyPress> = {}): KeyPress {
  return { key, ctrlKey: false, altKey: false, metaKey: false, inField: false, dialogOpen: false, ...change };
}

describe('the shortcut table', () => {
  it.each([
    ['1', { kind: 'timeframe', timeframe: '1m' }],
    ['2', { kind: 'timeframe', timeframe: '5m' }],
    ['3', { kind: 'timeframe', timeframe: '15m' }],
    ['4', { kind: 'timeframe', timeframe: '1h' }],
    ['5', { kind: 'timeframe', timeframe: '1d' }],
    ['ArrowLeft', { kind: 'symbol', step: -1 }],
    ['ArrowRight', { kind: 'symbol', step: 1 }],
    ['r', { kind: 'reset-chart' }],
    ['R', { kind: 'reset-chart' }],
    ['b', { kind: 'bot-menu' }],
    ['B', { kind: 'bot-menu' }],
    ['[', { kind: 'bot', step: -1 }],
    [']', { kind: 'bot', step: 1 }],
    ['?', { kind: 'shortcut-sheet' }],
  ])('%s asks for %j', (key, action) => {
    expect(shortcutFor(press(key))).toEqual(action);
  });

  it('Ctrl+, opens the settings; a comma alone does nothing', () => {
    expect(shortcutFor(press(',', { ctrlKey: true }))).toEqual({ kind: 'settings' });
    expect(shortcutFor(press(','))).toBeNull();
  });

  it.each([
    ['an unassigned key', press('6')],
    ['a key in a field', press('1', { inField: true })],
    ['Ctrl+, in a field', press(',', { ctrlKey: true, inField: true })],
    ['an arrow while a dialog is open', press('ArrowLeft', { dialogOpen: true })],
    ['"?" while a dialog is open', press('?', { dialogOpen: true })],
    ['Ctrl with a plain shortcut', press('r', { ctrlKey: true })],
    ['Alt', press('b', { altKey: true })],
    ['Meta', press(']', { metaKey: true })],
    ['Ctrl+Alt+,', press(',', { ctrlKey: true, altKey: true })],
    ['a named key that shares a letter', press('Backspace')],
  ])('leaves %s alone', (_name, keyPress) => {
    expect(shortcutFor(keyPress)).toBeNull();
  });

  it('gives every key one action', () => {
    const keys = SHORTCUTS.flatMap((group) => group.keys.map((entry) => entry.key));
    expect(new Set(keys).size).toBe(keys.length);
  });
});

describe('stepping through tabs and bots', () => {
  it.each([
    [['a', 'b', 'c'], 'b', 1, 'c'],
    [['a', 'b', 'c'], 'c', 1, 'a'],
    [['a', 'b', 'c'], 'a', -1, 'c'],
    [['a'], 'a', 1, 'a'],
    [['a', 'b', 'c'], 'gone', 1, 'b'],
    [[], 'a', 1, null],
  ] as const)('in %j from %s by %d gives %s', (items, current, step, expected) => {
    expect(stepThrough<string>(items, current, step)).toBe(expected);
  });
});
