// Shared arithmetic and wording of the benchmark figures.

/** The median of numbers sorted in increasing order. */
export function median(sorted) {
  return (sorted[Math.floor((sorted.length - 1) / 2)] + sorted[Math.ceil((sorted.length - 1) / 2)]) / 2;
}

/** A ratio to the baseline beside its goal, e.g. "1.21 x baseline (goal <= 1.10, over)". */
export function ratioToGoal(ratio, goal) {
  return `${ratio.toFixed(2)} x baseline (goal <= ${goal.toFixed(2)}, ${ratio <= goal ? 'met' : 'over'})`;
}
