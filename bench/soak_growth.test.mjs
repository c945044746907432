// The soak's growth per hour: a steady rise is found through noise, a flat series with one spike is not growth.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { growthPerHour } from './soak_growth.mjs';

const series = (values) => values.map((value, index) => ({ minute: 10 + index, value }));
const assertClose = (actual, expected) => assert.ok(Math.abs(actual - expected) < 1e-9, `${actual} is not ${expected}`);

describe('growthPerHour', () => {
  for (const [name, values, expected] of [
    ['a rise of 1 per minute', [0, 1, 2, 3, 4], 60],
    ['a flat series', [7, 7, 7, 7], 0],
    ['a fall', [10, 8, 6, 4], -120],
    // 11.5 / 28 per minute by hand
    ['noise around a rise', [0, 1.5, 0.5, 2, 1.5, 3, 2.5], (11.5 / 28) * 60],
  ]) {
    it(`gives the slope per hour of ${name}`, () => {
      assertClose(growthPerHour(series(values)), expected);
    });
  }

  it('counts a single spike in the middle of a flat series as no growth', () => {
    assertClose(growthPerHour(series([5, 5, 5, 50, 5, 5, 5])), 0);
  });

  it('refuses readings that all share one minute', () => {
    assert.throws(() => growthPerHour([{ minute: 3, value: 1 }, { minute: 3, value: 2 }]), /two different minutes/);
  });
});
