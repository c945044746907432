// The chart benchmark's measurements. Each function runs inside the chart fixture page (serialized
// with toString, so it uses nothing from outside) and resolves with plain figures.

export async function firstUpdate({ bars, positions, runs }) {
  const chart = window.chartFixture;
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const day = chart.marketDay({ bars, positions });
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const component = [];
  const ours = [];
  for (let run = 0; run < runs; run += 1) {
    component.push(chart.componentSetData(day.candles));
    await nextFrame();
    chart.clear();
    await nextFrame();
    // Fresh copies, as a new answer from the host would be.
    const candles = JSON.parse(JSON.stringify(day.candles));
    const trades = JSON.parse(JSON.stringify(day.trades));
    ours.push(chart.show({ candles, trades, loading: false }));
    await nextFrame();
  }
  return { component: median(component), ours: median(ours), trades: day.trades.length };
}

export async function refresh({ bars, positions, runs }) {
  const chart = window.chartFixture;
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const day = chart.marketDay({ bars, positions });
  chart.clear();
  chart.show({ candles: day.candles, trades: day.trades, loading: false });
  await nextFrame();
  let candles = day.candles;
  const changed = [];
  const appended = [];
  for (let run = 0; run < runs; run += 1) {
    // A new answer: every record a new object, the newest bar changed.
    const next = JSON.parse(JSON.stringify(candles));
    const last = next[next.length - 1];
    last.close += 0.25;
    last.high = Math.max(last.high, last.close);
    changed.push(chart.show({ candles: next, trades: JSON.parse(JSON.stringify(day.trades)) }));
    await nextFrame();
    // The next minute: one bar appended.
    const more = JSON.parse(JSON.stringify(next));
    const newest = more[more.length - 1];
    more.push({ ...newest, time: new Date(Date.parse(newest.time) + 60_000).toISOString(), open: newest.close });
    appended.push(chart.show({ candles: more, trades: JSON.parse(JSON.stringify(day.trades)) }));
    await nextFrame();
    candles = more;
  }
  const full = [];
  for (let run = 0; run < Math.min(runs, 3); run += 1) full.push(chart.componentSetData(candles));
  return { changed: median(changed), appended: median(appended), componentFull: median(full) };
}

export async function pan({ bars, positions, showRiskBoxes, frames: frameCount }) {
  const chart = window.chartFixture;
  const day = chart.marketDay({ bars, positions });
  chart.clear();
  const preferences = { ...chart.state().preferences, showRiskBoxes };
  chart.show({ candles: day.candles, trades: day.trades, loading: false, preferences });
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  await frame();
  await frame();
  const canvas = document.querySelector('.chart-canvas');
  const box = canvas.getBoundingClientRect();
  const at = (x) => ({ clientX: box.left + x, clientY: box.top + box.height / 2, bubbles: true, cancelable: true, button: 0, pointerId: 1, isPrimary: true, pointerType: 'mouse' });
  const target = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  // Zoom out until every bar is in view.
  for (let step = 0; step < 40; step += 1) {
    target.dispatchEvent(new WheelEvent('wheel', { ...at(box.width / 2), deltaY: 300, deltaMode: 0 }));
    await frame();
  }
  await frame();
  await frame();
  chart.resetProjections();
  let x = box.width * 0.6;
  const started = performance.now();
  target.dispatchEvent(new PointerEvent('pointerdown', at(x)));
  target.dispatchEvent(new MouseEvent('mousedown', at(x)));
  for (let index = 0; index < frameCount; index += 1) {
    // Several moves per frame, as a fast pointer gives.
    for (let move = 0; move < 3; move += 1) {
      x += index % 120 < 60 ? 1 : -1;
      target.dispatchEvent(new PointerEvent('pointermove', at(x)));
      document.dispatchEvent(new MouseEvent('mousemove', at(x)));
    }
    await frame();
  }
  target.dispatchEvent(new PointerEvent('pointerup', at(x)));
  document.dispatchEvent(new MouseEvent('mouseup', at(x)));
  const elapsed = performance.now() - started;
  const { count, totalMs, maxMs, zones, repeatsInFrame } = chart.projections;
  return {
    frames: frameCount,
    fps: (frameCount / elapsed) * 1000,
    projections: count,
    repeatsInFrame,
    meanMs: count === 0 ? 0 : totalMs / count,
    maxMs,
    zones,
  };
}

export async function sameDrawing() {
  const chart = window.chartFixture;
  const { candles, trades } = chart.marketDay({ bars: 200, positions: 6 });
  const same = (a, b) => a.length === b.length && a.every((image, index) => image === b[index]);
  // Arrows stacked on a bar and beside the range's edges, at about 7, 5, 40 and 2 pixels per bar.
  const markers = [
    { index: 98, below: false, color: '#e65f69' },
    { index: 99, below: true, color: '#39c883' },
    { index: 120, below: true, color: '#39c883' },
    { index: 120, below: false, color: '#e65f69' },
    { index: 120, below: true, color: '#39c883' },
    { index: 150, below: false, color: '#e65f69' },
  ];
  const ranges = [{ from: 90, to: 205 }, { from: -5, to: 205 }, { from: 110.6, to: 130.4 }, { from: 100.5, to: 700 }];
  const arrows = await chart.compareMarkerSets(candles, markers, ranges);
  const next = candles.map((candle) => ({ ...candle }));
  const newest = next[next.length - 1];
  newest.close += 2;
  newest.high += 2;
  next.push({ ...newest, time: new Date(Date.parse(newest.time) + 60_000).toISOString() });
  const tail = await chart.compareSeriesPaths(candles, next, trades);
  const full = await chart.compareSeriesPaths(candles.filter((_, index) => index !== 150), candles, trades);
  return {
    arrows: arrows.ours.every((canvases, range) => same(canvases, arrows.component[range])),
    tail: tail.calls.every((call) => call.startsWith('updateBar')) && same(tail.updated, tail.fresh),
    full: full.calls.join() === 'setBars' && same(full.updated, full.fresh),
  };
}
