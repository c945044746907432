// Quantiles of a duration from equivalent-time samples taken with a coarse clock.
//
// A record [phase, ticks] is one call that started `phase / phases` of a grain after a tick and
// settled `ticks` ticks later, so its duration d satisfies d >= m * grain - offset exactly when
// ticks >= m (offset = phase / phases * grain). Each phase therefore measures the survival function
// S(x) = P(d >= x) at x = m * grain - offset for m = 1, 2, ...; together the phases sample S on a
// grid of step grain / phases. S is made non-increasing (pool adjacent violators, weighted by the
// number of calls behind each point) and read by linear interpolation.

function survivalPoints(records, phases, grain) {
  const byPhase = Array.from({ length: phases }, () => []);
  for (const [phase, ticks] of records) byPhase[phase].push(ticks);
  const points = [{ x: 0, survival: 1, weight: 1 }]; // durations are positive
  for (let phase = 0; phase < phases; phase += 1) {
    const ticks = byPhase[phase];
    if (ticks.length === 0) continue;
    const offset = (phase / phases) * grain;
    const highest = Math.max(...ticks);
    for (let m = 1; m <= highest + 1; m += 1) {
      const x = m * grain - offset;
      if (x <= 0) continue;
      const survivors = ticks.filter((t) => t >= m).length;
      points.push({ x, survival: survivors / ticks.length, weight: ticks.length });
    }
  }
  return points.sort((a, b) => a.x - b.x);
}

// Weighted isotonic (non-increasing) fit of the survival values, in x order.
function poolAdjacentViolators(points) {
  const blocks = [];
  for (const { x, survival, weight } of points) {
    blocks.push({ xs: [x], value: survival, weight });
    while (blocks.length > 1 && blocks.at(-2).value < blocks.at(-1).value) {
      const last = blocks.pop();
      const previous = blocks.pop();
      const weight = previous.weight + last.weight;
      const value = (previous.value * previous.weight + last.value * last.weight) / weight;
      blocks.push({ xs: [...previous.xs, ...last.xs], value, weight });
    }
  }
  return blocks.flatMap(({ xs, value }) => xs.map((x) => ({ x, survival: value })));
}

/** Survival function of the duration on the sampled grid: [{ x, survival }] in increasing x. */
export function survivalCurve(records, phases, grain) {
  return poolAdjacentViolators(survivalPoints(records, phases, grain));
}

/** The p-quantile (0 < p < 1) of the duration, in the unit of `grain`. */
export function quantile(curve, p) {
  const target = 1 - p;
  for (let i = 1; i < curve.length; i += 1) {
    const a = curve[i - 1];
    const b = curve[i];
    if (b.survival <= target) {
      if (a.survival === b.survival) return a.x;
      return a.x + ((a.survival - target) / (a.survival - b.survival)) * (b.x - a.x);
    }
  }
  return NaN; // beyond the sampled range
}

/** The mean duration: the area under the survival curve. */
export function mean(curve) {
  let area = 0;
  for (let i = 1; i < curve.length; i += 1) {
    area += ((curve[i - 1].survival + curve[i].survival) / 2) * (curve[i].x - curve[i - 1].x);
  }
  return area;
}
