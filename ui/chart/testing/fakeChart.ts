import type { Bar } from '../bars';
import type { ChartAdapter } from '../chartAdapter';
import type { FrameScheduler } from '../chartView';
import type { BarRange } from '../viewRanges';

/** Pixels between two bars of the fake's time axis. */
export const BAR_SPACING = 7;

/** A chart component that records what it is asked to do; pixels are simple functions of time and price. */
export class FakeChart implements ChartAdapter {
  calls: string[] = [];
  bars: Bar[] = [];
  range: BarRange | null = null;
  markers: unknown[] = [];
  preferencesApplied: unknown[] = [];
  precision: number | null = null;
  removed = false;
  hover: ((bar: Bar | null) => void) | null = null;
  rangeListener: (() => void) | null = null;
  /** Bar indexes that cannot be placed, as a component answers before it has an axis. */
  unplaceable = new Set<number>();

  setBars(bars: readonly Bar[]): void {
    this.calls.push('setBars');
    this.bars = [...bars];
  }
  updateBar(bar: Bar): void {
    this.calls.push(`updateBar ${bar.time}`);
    const last = this.bars[this.bars.length - 1];
    if (last !== undefined && last.time === bar.time) this.bars[this.bars.length - 1] = bar;
    else if (last === undefined || bar.time > last.time) this.bars.push(bar);
    else throw new Error('update with an older time');
  }
  setPricePrecision(precision: number): void {
    this.calls.push(`precision ${precision}`);
    this.precision = precision;
  }
  setMarkers(markers: readonly unknown[]): void {
    this.calls.push('setMarkers');
    this.markers = [...markers];
  }
  applyPreferences(preferences: unknown): void {
    this.calls.push('applyPreferences');
    this.preferencesApplied.push(preferences);
  }
  visibleRange(): BarRange | null {
    return this.range;
  }
  setVisibleRange(range: BarRange): void {
    this.calls.push(`range ${range.from} ${range.to}`);
    this.range = range;
  }
  scrollToNewest(): void {
    this.calls.push('scrollToNewest');
  }
  autoScalePrices(): void {
    this.calls.push('autoScale');
  }
  barToX(index: number): number | null {
    return this.unplaceable.has(index) ? null : index * BAR_SPACING;
  }
  priceToYConversion(): ((price: number) => number) | null {
    return (price) => 1000 - price;
  }
  onCrosshairMove(listener: (bar: Bar | null) => void): () => void {
    this.hover = listener;
    return () => {
      this.hover = null;
    };
  }
  onVisibleRangeChange(listener: () => void): () => void {
    this.rangeListener = listener;
    return () => {
      this.rangeListener = null;
    };
  }
  remove(): void {
    this.removed = true;
  }

  /** The calls since the last look, then forgets them. */
  takeCalls(): string[] {
    const calls = this.calls;
    this.calls = [];
    return calls;
  }
}

/** Display frames that run only when the test says so. */
export class FakeFrames implements FrameScheduler {
  private next = 1;
  private waiting = new Map<number, () => void>();

  request(callback: () => void): number {
    const handle = this.next++;
    this.waiting.set(handle, callback);
    return handle;
  }
  cancel(handle: number): void {
    this.waiting.delete(handle);
  }
  get pending(): number {
    return this.waiting.size;
  }
  /** Runs the callbacks waiting now; ones they request wait for the following frame. */
  runFrame(): void {
    const callbacks = [...this.waiting.values()];
    this.waiting.clear();
    callbacks.forEach((callback) => callback());
  }
}
