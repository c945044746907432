import { beforeEach, describe, expect, it } from 'vitest';
import type { TradeRecord } from '../common/hostRecords';
import type { Bar } from './bars';
import { DEFAULT_CHART_PREFERENCES } from './chartPreferences';
import { ChartView, type ChartInputs } from './chartView';
import { BAR_SPACING, FakeChart, FakeFrames } from './testing/fakeChart';
import type { ProjectedZone } from './zoneGeometry';

const barTime = (index: number) => 1_700_000_000 + index * 60;

function makeBars(count: number, close = 120): Bar[] {
  return Array.from({ length: count }, (_, index) => ({ time: barTime(index), open: close, high: close + 1, low: close - 1, close }));
}

function trade(index: number, intent: string, fields: Partial<TradeRecord> = {}): TradeRecord {
  return {
    symbol: 'ES=F',
    time: new Date(barTime(index) * 1000).toISOString(),
    intent,
    side: intent.startsWith('enter_long') ? 'BUY' : 'SELL',
    price: 120,
    pnl: null,
    reason: '',
    ...fields,
  };
}

class Target {
  listeners = new Map<string, { listener: EventListenerOrEventListenerObject; options: unknown }>();
  addEventListener(type: string, listener: EventListenerOrEventListenerObject | null, options?: unknown) {
    if (listener) this.listeners.set(type, { listener, options });
  }
  removeEventListener(type: string) {
    this.listeners.delete(type);
  }
  fire(type: string) {
    const entry = this.listeners.get(type);
    if (entry && typeof entry.listener === 'function') entry.listener(new Event(type));
  }
}

let chart: FakeChart;
let frames: FakeFrames;
let target: Target;
let resize: (() => void) | null;
let drawn: { zones: readonly ProjectedZone[]; precision: number }[];
let hovered: (Bar | null)[];
let view: ChartView;
let inputs: ChartInputs;

/** The view changes asked for since the last look. */
function viewChanges(): string[] {
  return chart.takeCalls().filter((call) => call.startsWith('range') || call === 'autoScale');
}

function show(changes: Partial<ChartInputs>): void {
  inputs = { ...inputs, ...changes };
  view.update(inputs);
}

beforeEach(() => {
  chart = new FakeChart();
  frames = new FakeFrames();
  target = new Target();
  resize = null;
  drawn = [];
  hovered = [];
  view = new ChartView({
    adapter: chart,
    frames,
    interactionTarget: target,
    observeSize: (onResize) => {
      resize = onResize;
      return () => {
        resize = null;
      };
    },
    onHover: (bar) => hovered.push(bar),
    onZones: (zones, precision) => drawn.push({ zones, precision }),
  });
  inputs = {
    bars: [],
    trades: [],
    symbol: 'ES=F',
    timeframe: '1m',
    loading: true,
    preferences: DEFAULT_CHART_PREFERENCES,
    focusRequest: null,
  };
});

describe('data updates', () => {
  it('applies the initial view once, at the next frame after the first bars', () => {
    show({});
    frames.runFrame();
    expect(chart.takeCalls()).toEqual(['precision 2']);
    show({ bars: makeBars(300), loading: false });
    expect(chart.takeCalls()).toEqual(['setBars']);
    frames.runFrame();
    expect(chart.takeCalls()).toEqual(['range 189.5 305', 'autoScale']);

    chart.range = { from: 10, to: 50 }; // the user scrolled back
    show({ bars: makeBars(301) });
    frames.runFrame();
    expect(chart.takeCalls()).toEqual(['updateBar 1700018000']);
  });

  it('follows the newest bars at the live edge, and not after scrolling back or when bars shrink', () => {
    show({ bars: makeBars(300), loading: false });
    frames.runFrame();
    chart.takeCalls();
    chart.range = { from: 200, to: 298 }; // two bars short of the end still counts as the edge
    show({ bars: makeBars(302) });
    expect(chart.takeCalls()).toEqual(['updateBar 1700018000', 'updateBar 1700018060', 'scrollToNewest']);

    chart.range = { from: 100, to: 299.5 };
    show({ bars: makeBars(303) });
    expect(chart.takeCalls()).toEqual(['updateBar 1700018120']);

    chart.range = { from: 200, to: 305 };
    show({ bars: makeBars(250) });
    expect(chart.takeCalls()).toEqual(['setBars']);
  });

  it('updates the tail when only the newest bar changed or bars were appended, and replaces everything otherwise', () => {
    const bars = makeBars(5);
    show({ bars, loading: false });
    chart.takeCalls();

    const changedLast = [...bars.slice(0, 4), { ...bars[4]!, close: 121, high: 122 }];
    show({ bars: changedLast });
    expect(chart.takeCalls()).toEqual(['updateBar 1700000240', 'scrollToNewest']);
    expect(chart.bars).toEqual(changedLast);

    const changedOlder = [{ ...bars[0]!, low: 100 }, ...changedLast.slice(1)];
    show({ bars: changedOlder });
    expect(chart.takeCalls()).toEqual(['setBars', 'scrollToNewest']);
    expect(chart.bars).toEqual(changedOlder);

    show({ bars: [...changedOlder] }); // same bars in a new list: nothing to send
    expect(chart.takeCalls()).toEqual(['scrollToNewest']);
  });

  it('a refresh with the same trades as new records: a changed newest bar moves nothing, an appended one moves what lies on it', () => {
    const trades = [trade(2, 'enter_long', { id: 1, stopLoss: 110 }), trade(6, 'exit_long', { id: 2 })];
    const copies = () => trades.map((record) => ({ ...record }));
    show({ bars: makeBars(5), trades, loading: false });
    frames.runFrame();
    expect(chart.markers).toEqual([expect.objectContaining({ index: 2 }), expect.objectContaining({ index: 4 })]);
    expect(drawn.at(-1)!.zones).toEqual([expect.objectContaining({ startX: 2 * BAR_SPACING, endX: 4 * BAR_SPACING })]);

    chart.takeCalls();
    const count = drawn.length;
    show({ bars: [...makeBars(4), { ...makeBars(5)[4]!, close: 125, high: 126 }], trades: copies() });
    expect(chart.takeCalls()).toEqual(['updateBar 1700000240', 'scrollToNewest']);
    frames.runFrame();
    expect(drawn).toHaveLength(count + 1); // new prices can move the zones on the price axis

    show({ bars: makeBars(7), trades: copies() });
    expect(chart.takeCalls()).toEqual(['updateBar 1700000240', 'updateBar 1700000300', 'updateBar 1700000360', 'setMarkers', 'scrollToNewest']);
    expect(chart.markers).toEqual([expect.objectContaining({ index: 2 }), expect.objectContaining({ index: 6 })]);
    frames.runFrame();
    expect(drawn.at(-1)!.zones).toEqual([expect.objectContaining({ startX: 2 * BAR_SPACING, endX: 6 * BAR_SPACING })]);
  });

  it('sets the price precision of the newest bar only when it changes', () => {
    show({ bars: makeBars(3, 99.5), loading: false });
    expect(chart.takeCalls()).toEqual(['setBars', 'precision 4']);
    show({ bars: [...makeBars(3, 99.5), { time: barTime(3), open: 99, high: 101, low: 99, close: 100 }] });
    expect(chart.takeCalls()).toEqual(['updateBar 1700000180', 'precision 2', 'scrollToNewest']);
    show({ bars: makeBars(5, 130) });
    expect(chart.takeCalls()).not.toContain('precision 2');
  });

  it('sends markers only when they change', () => {
    const trades = [trade(1, 'enter_long'), trade(3, 'exit_long'), trade(2, 'enter_short', { symbol: 'NQ=F' })];
    show({ bars: makeBars(5), trades, loading: false });
    expect(chart.markers).toEqual([
      { time: barTime(1), index: 1, buy: true, color: '#39c883' },
      { time: barTime(3), index: 3, buy: false, color: '#e65f69' },
    ]);
    chart.takeCalls();
    show({ trades: trades.map((record) => ({ ...record })) });
    expect(chart.takeCalls()).not.toContain('setMarkers');
    show({ preferences: { ...inputs.preferences, showMarkers: false } });
    expect(chart.takeCalls()).toContain('setMarkers');
    expect(chart.markers).toEqual([]);
    show({ preferences: { ...inputs.preferences, showMarkers: true, upColor: '#0000ff' } });
    expect(chart.markers).toEqual([
      { time: barTime(1), index: 1, buy: true, color: '#0000ff' },
      { time: barTime(3), index: 3, buy: false, color: '#e65f69' },
    ]);
    // The same times on other bars: an older bar left out moves them.
    chart.takeCalls();
    show({ bars: makeBars(5).slice(1) });
    expect(chart.takeCalls()).toContain('setMarkers');
    expect(chart.markers).toEqual([
      { time: barTime(1), index: 0, buy: true, color: '#0000ff' },
      { time: barTime(3), index: 2, buy: false, color: '#e65f69' },
    ]);
  });
});

describe('preferences', () => {
  it('are applied to the live chart without touching the data', () => {
    show({ bars: makeBars(5), loading: false });
    chart.takeCalls();
    const next = { ...inputs.preferences, showGrid: false, showAxes: false };
    show({ preferences: next });
    expect(chart.takeCalls()).toEqual(['applyPreferences']);
    expect(chart.preferencesApplied).toEqual([next]);
  });
});

describe('focus', () => {
  const entry = trade(200, 'enter_long', { id: 1, stopLoss: 110 });
  const exit = trade(203, 'exit_long', { id: 2 });

  function ready(): void {
    show({ bars: makeBars(300), loading: false, trades: [entry, exit], timeframe: '5m' });
    frames.runFrame();
    chart.takeCalls();
  }

  it('frames the pair of the picked trade once per token', () => {
    ready();
    show({ focusRequest: { trade: { ...exit }, token: 1 } });
    expect(viewChanges()).toEqual(['range 187.5 215.5', 'autoScale']);
    show({ bars: makeBars(301) });
    show({ focusRequest: { trade: exit, token: 1 } });
    expect(viewChanges()).not.toContain('range 187.5 215.5');
    show({ focusRequest: { trade: entry, token: 2 }, timeframe: '1d' });
    expect(viewChanges()).toEqual(['range 193.5 209.5', 'autoScale']);
  });

  it('frames an open entry alone', () => {
    const open = trade(50, 'enter_long', { id: 3 });
    ready();
    show({ trades: [entry, exit, open], timeframe: '1m', focusRequest: { trade: open, token: 'a' } });
    expect(viewChanges()).toEqual(['range 37.5 62.5', 'autoScale']);
  });

  it('stays pending while loading, without bars, or until its trade arrives', () => {
    const picked = trade(100, 'exit_short', { id: 9 });
    show({ focusRequest: { trade: picked, token: 7 } });
    show({ bars: makeBars(300), trades: [], loading: true });
    frames.runFrame();
    show({ loading: false });
    frames.runFrame();
    chart.takeCalls();
    show({ trades: [entry] });
    expect(viewChanges()).toEqual([]);
    show({ trades: [entry, picked] });
    expect(viewChanges()).toEqual(['range 87.5 112.5', 'autoScale']);
  });

  it('a focus in the update that brings the first bars comes after the initial view', () => {
    show({ focusRequest: { trade: exit, token: 1 }, timeframe: '5m' });
    show({ bars: makeBars(300), trades: [entry, exit], loading: false });
    expect(viewChanges()).not.toContain('range 187.5 215.5');
    frames.runFrame();
    expect(viewChanges()).toEqual(['range 189.5 305', 'autoScale', 'range 187.5 215.5', 'autoScale']);
  });
});

describe('zone projection', () => {
  const trades = [
    trade(2, 'enter_long', { id: 1, stopLoss: 110, takeProfit: 130 }),
    trade(4, 'exit_long', { id: 2, reason: 'stop', requestedPrice: 125 }),
    trade(5, 'enter_short', { id: 3, takeProfit: 100 }),
  ];

  it('projects at most once per frame however many events ask, on every kind of request', () => {
    show({ bars: makeBars(10), trades, loading: false });
    expect(drawn).toEqual([]);
    target.fire('pointermove');
    target.fire('wheel');
    chart.rangeListener?.();
    resize?.();
    expect(frames.pending).toBe(2); // the initial view and one projection
    frames.runFrame();
    expect(drawn).toHaveLength(1);
    expect(drawn[0]!.precision).toBe(2);
    expect(drawn[0]!.zones).toEqual([
      expect.objectContaining({ id: 'run-1', startX: 2 * BAR_SPACING, endX: 4 * BAR_SPACING, entryY: 880, stopY: 875, takeProfitY: 870, stopLocksProfit: true, open: false }),
      expect.objectContaining({ id: 'run-3', startX: 5 * BAR_SPACING, endX: 9 * BAR_SPACING, stopY: null, takeProfitY: 900, open: true }),
    ]);

    for (const [index, request] of [() => target.fire('pointerdown'), () => target.fire('dblclick'), () => chart.rangeListener?.(), () => resize?.()].entries()) {
      request();
      request();
      frames.runFrame();
      expect(drawn).toHaveLength(2 + index);
    }
    frames.runFrame();
    expect(drawn).toHaveLength(5);
  });

  it('listens in the capture phase without blocking scrolling', () => {
    show({ bars: makeBars(10), trades, loading: false });
    expect([...target.listeners.keys()].sort()).toEqual(['dblclick', 'pointercancel', 'pointerdown', 'pointermove', 'pointerup', 'wheel']);
    for (const { options } of target.listeners.values()) expect(options).toEqual({ capture: true, passive: true });
  });

  it('leaves out zones that cannot be placed, with label decimals of the hovered bar', () => {
    chart.unplaceable.add(9);
    show({ bars: makeBars(10), trades, loading: false });
    chart.hover?.({ time: barTime(3), open: 99, high: 99, low: 99, close: 99.5 });
    frames.runFrame();
    expect(hovered).toEqual([expect.objectContaining({ close: 99.5 })]);
    expect(drawn.at(-1)!.zones.map((zone) => zone.id)).toEqual(['run-1']);
    expect(drawn.at(-1)!.precision).toBe(4);
  });

  it('switching the zones off empties them and stops listening; on again projects at once', () => {
    show({ bars: makeBars(10), trades, loading: false });
    frames.runFrame();
    target.fire('pointermove');
    show({ preferences: { ...inputs.preferences, showRiskBoxes: false } });
    expect(drawn.at(-1)!.zones).toEqual([]);
    expect(target.listeners.size).toBe(0);
    expect(chart.rangeListener).toBeNull();
    expect(resize).toBeNull();
    const count = drawn.length;
    frames.runFrame();
    show({ bars: makeBars(11) });
    frames.runFrame();
    expect(drawn).toHaveLength(count);

    show({ preferences: { ...inputs.preferences, showRiskBoxes: true } });
    frames.runFrame();
    expect(drawn).toHaveLength(count + 1);
    expect(drawn.at(-1)!.zones).toHaveLength(2);
  });

  it('rebuilds zones only when trades, bars or the symbol change', () => {
    show({ bars: makeBars(10), trades, loading: false });
    frames.runFrame();
    const first = drawn.at(-1)!.zones[0];
    target.fire('pointermove');
    frames.runFrame();
    expect(drawn.at(-1)!.zones[0]).toEqual(first);
    show({ symbol: 'NQ=F' });
    frames.runFrame();
    expect(drawn.at(-1)!.zones).toEqual([]);
  });
});

describe('removal', () => {
  it('removes the component, its subscriptions, listeners and waiting frames', () => {
    show({ bars: makeBars(10), loading: false, trades: [trade(1, 'enter_long', { stopLoss: 100 })] });
    view.dispose();
    expect(chart.removed).toBe(true);
    expect(chart.hover).toBeNull();
    expect(chart.rangeListener).toBeNull();
    expect(target.listeners.size).toBe(0);
    expect(frames.pending).toBe(0);
  });
});
