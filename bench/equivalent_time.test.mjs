// The estimator recovers known quantiles from simulated calls timed with a 1 ms clock.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mean, quantile, survivalCurve } from './equivalent_time.mjs';

// Deterministic uniform numbers in [0, 1).
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function exactQuantile(durations, p) {
  const sorted = [...durations].sort((a, b) => a - b);
  return sorted[Math.ceil(p * sorted.length) - 1];
}

// What the page records for `durations` with a clock of `grain` and `phases` start phases.
function sample(durations, phases, grain) {
  return durations.map((duration, i) => {
    const phase = i % phases;
    return [phase, Math.floor(((phase / phases) * grain + duration) / grain)];
  });
}

describe('equivalent-time quantiles', () => {
  const phases = 20;
  const grain = 1;
  const next = random(7);
  const distributions = [
    // Mostly fast calls with a slow tail: median and p99 both below one grain of the clock.
    ['sub-grain with a tail', () => (next() < 0.985 ? 0.1 + 0.2 * next() : 0.6 + 0.3 * next())],
    // Calls spanning several grains.
    ['several grains', () => 2 + 1.5 * next() * next()],
  ];
  for (const [name, draw] of distributions) {
    it(`recovers the median, p99 and mean: ${name}`, () => {
      const durations = Array.from({ length: 10_000 }, draw);
      const curve = survivalCurve(sample(durations, phases, grain), phases, grain);
      const step = grain / phases;
      for (const p of [0.5, 0.99]) {
        const estimate = quantile(curve, p);
        const exact = exactQuantile(durations, p);
        assert.ok(Math.abs(estimate - exact) <= 1.5 * step, `p${p * 100}: ${estimate} vs ${exact}`);
      }
      const exactMean = durations.reduce((a, b) => a + b, 0) / durations.length;
      assert.ok(Math.abs(mean(curve) - exactMean) <= step, `mean: ${mean(curve)} vs ${exactMean}`);
    });
  }

  it('reads a plain 1 ms quantisation of sub-grain calls as sub-grain, not as 0 or 1 ms', () => {
    const durations = Array.from({ length: 10_000 }, () => 0.3);
    const curve = survivalCurve(sample(durations, phases, grain), phases, grain);
    assert.ok(Math.abs(quantile(curve, 0.5) - 0.3) <= grain / phases);
  });
});
