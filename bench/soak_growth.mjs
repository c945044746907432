// Growth of a figure over a run: the least-squares slope of its readings, per hour.

/** Slope per hour of `readings` (`{ minute, value }`, at least two distinct minutes). */
export function growthPerHour(readings) {
  const count = readings.length;
  const meanMinute = readings.reduce((sum, { minute }) => sum + minute, 0) / count;
  const meanValue = readings.reduce((sum, { value }) => sum + value, 0) / count;
  let covariance = 0;
  let variance = 0;
  for (const { minute, value } of readings) {
    covariance += (minute - meanMinute) * (value - meanValue);
    variance += (minute - meanMinute) ** 2;
  }
  if (variance === 0) throw new Error('growth needs readings at two different minutes at least');
  return (covariance / variance) * 60;
}
