import { describe, expect, it } from 'vitest';
import { actionMenuTop } from './menuPlacement';

// A menu 120 high beside a bot menu whose top is 116 from the window's top.
describe('the action menu beside a bot row', () => {
  it.each([
    ['a row high in the list: level with it', 40, 900, 40],
    ['a row whose menu just fits: level with it', 656, 900, 656],
    ['a row near the window bottom: raised to 8 above the edge', 700, 900, 656],
    ['a window lower than the menu: at the list top', 60, 200, 0],
  ])('%s', (_case, rowTop, windowHeight, top) => {
    expect(actionMenuTop(rowTop, 120, 116, windowHeight)).toBe(top);
  });
});
