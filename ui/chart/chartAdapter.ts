import type { Bar } from './bars';
import type { ChartPreferences } from './chartPreferences';
import type { TradeMarker } from './tradeMarkers';
import type { BarRange } from './viewRanges';

/** The operations the chart needs from the candlestick component; one implementation per component. */
export interface ChartAdapter {
  /** Replaces every bar of the series. */
  setBars(bars: readonly Bar[]): void;
  /** Changes the newest bar (same time) or appends a newer one. */
  updateBar(bar: Bar): void;
  setPricePrecision(precision: number): void;
  setMarkers(markers: readonly TradeMarker[]): void;
  applyPreferences(preferences: ChartPreferences): void;
  /** The visible range of the time axis in bar units, null before there is one. */
  visibleRange(): BarRange | null;
  setVisibleRange(range: BarRange): void;
  scrollToNewest(): void;
  autoScalePrices(): void;
  /** Horizontal pixel of a bar index (0 for the oldest bar; fractions allowed), null when it cannot be placed. */
  barToX(index: number): number | null;
  /** Vertical pixels of prices until the price axis next changes; null while prices cannot be placed. */
  priceToYConversion(): ((price: number) => number) | null;
  /** Calls `listener` with the series' bar under the crosshair, or null; returns the unsubscribe. */
  onCrosshairMove(listener: (bar: Bar | null) => void): () => void;
  onVisibleRangeChange(listener: () => void): () => void;
  remove(): void;
}
