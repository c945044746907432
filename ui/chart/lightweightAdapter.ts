import {
  CandlestickSeries,
  createChart,
  CrosshairMode,
  LineStyle,
  type CandlestickData,
  type ChartOptions,
  type DeepPartial,
  type Logical,
  type MouseEventParams,
  type Time,
  type UTCTimestamp,
} from 'lightweight-charts';
import type { Timeframe } from '../common/hostRecords';
import { ArrowMarkers } from './arrowMarkers';
import type { Bar } from './bars';
import type { ChartAdapter } from './chartAdapter';
import { barTimeLabel } from './chartFormat';
import type { ChartPreferences } from './chartPreferences';

const FONT_FAMILY = '"Space Grotesk Variable", sans-serif';
const GRID_VERTICAL = 'rgba(151, 166, 185, 0.055)';
const GRID_HORIZONTAL = 'rgba(151, 166, 185, 0.065)';
const AXIS_BORDER = 'rgba(151, 166, 185, 0.09)';
const CROSSHAIR_LABEL = '#27313d';
const PRICE_LINE = 'rgba(151, 166, 185, 0.32)';
const MARKER_SIZE = 1.15;

/** The options that follow the preferences; applied at creation and on every change. */
function preferenceOptions(preferences: ChartPreferences): DeepPartial<ChartOptions> {
  return {
    grid: { vertLines: { visible: preferences.showGrid }, horzLines: { visible: preferences.showGrid } },
    crosshair: { mode: preferences.showCrosshair ? CrosshairMode.Normal : CrosshairMode.Hidden },
    rightPriceScale: { visible: preferences.showAxes },
    timeScale: { visible: preferences.showAxes },
  };
}

function seriesPreferenceOptions(preferences: ChartPreferences) {
  return {
    upColor: preferences.upColor,
    wickUpColor: preferences.upColor,
    downColor: preferences.downColor,
    wickDownColor: preferences.downColor,
    priceLineVisible: preferences.showPriceLine,
  };
}

function chartOptions(timeframe: Timeframe, preferences: ChartPreferences): DeepPartial<ChartOptions> {
  const label = (time: Time) => barTimeLabel(time as number, timeframe);
  const followed = preferenceOptions(preferences);
  return {
    autoSize: true,
    layout: {
      attributionLogo: false,
      background: { color: 'transparent' },
      textColor: '#4a5563',
      fontFamily: FONT_FAMILY,
      fontSize: 10,
    },
    grid: {
      vertLines: { color: GRID_VERTICAL, style: LineStyle.Dotted, visible: preferences.showGrid },
      horzLines: { color: GRID_HORIZONTAL, style: LineStyle.Dotted, visible: preferences.showGrid },
    },
    crosshair: {
      ...followed.crosshair,
      vertLine: { color: 'rgba(151, 166, 185, 0.28)', style: LineStyle.Dashed, labelBackgroundColor: CROSSHAIR_LABEL },
      horzLine: { color: 'rgba(151, 166, 185, 0.22)', style: LineStyle.Dashed, labelBackgroundColor: CROSSHAIR_LABEL },
    },
    rightPriceScale: {
      autoScale: true,
      borderColor: AXIS_BORDER,
      scaleMargins: { top: 0.1, bottom: 0.12 },
      visible: preferences.showAxes,
    },
    timeScale: {
      borderColor: AXIS_BORDER,
      rightOffset: 5,
      barSpacing: timeframe === '1m' ? 7 : 9,
      minBarSpacing: 2,
      timeVisible: timeframe !== '1d',
      secondsVisible: false,
      rightBarStaysOnScroll: true,
      visible: preferences.showAxes,
      tickMarkFormatter: label,
    },
    localization: { timeFormatter: (time: Time) => `${label(time)} ET` },
    handleScroll: { mouseWheel: true, pressedMouseMove: true, horzTouchDrag: true, vertTouchDrag: false },
    handleScale: { mouseWheel: true, pinch: true, axisPressedMouseMove: true, axisDoubleClickReset: true },
    kineticScroll: { mouse: true, touch: true },
  };
}

function toData(bar: Bar): CandlestickData<Time> {
  return { time: bar.time as UTCTimestamp, open: bar.open, high: bar.high, low: bar.low, close: bar.close };
}

/** The chart on lightweight-charts: one chart, one candlestick series, one marker set. */
export function createLightweightAdapter(
  container: HTMLElement,
  timeframe: Timeframe,
  preferences: ChartPreferences,
  pricePrecision: number,
): ChartAdapter {
  const chart = createChart(container, chartOptions(timeframe, preferences));
  const series = chart.addSeries(CandlestickSeries, {
    ...seriesPreferenceOptions(preferences),
    borderVisible: false,
    priceLineColor: PRICE_LINE,
    priceLineStyle: LineStyle.Dashed,
    priceFormat: { type: 'price', precision: pricePrecision, minMove: 10 ** -pricePrecision },
  });
  const markers = new ArrowMarkers(MARKER_SIZE);
  series.attachPrimitive(markers);
  const timeScale = chart.timeScale();

  return {
    // A bar has exactly the fields of the component's candle record.
    setBars: (bars) => series.setData(bars as CandlestickData<Time>[]),
    updateBar: (bar) => series.update(toData(bar)),
    setPricePrecision: (precision) =>
      series.applyOptions({ priceFormat: { type: 'price', precision, minMove: 10 ** -precision } }),
    setMarkers: (list) => markers.setMarkers(list.map(({ index, buy, color }) => ({ index, below: buy, color }))),
    applyPreferences: (next) => {
      chart.applyOptions(preferenceOptions(next));
      series.applyOptions(seriesPreferenceOptions(next));
    },
    visibleRange: () => {
      const range = timeScale.getVisibleLogicalRange();
      return range === null ? null : { from: range.from, to: range.to };
    },
    setVisibleRange: (range) => timeScale.setVisibleLogicalRange(range),
    scrollToNewest: () => timeScale.scrollToRealTime(),
    autoScalePrices: () => chart.priceScale('right').applyOptions({ autoScale: true }),
    barToX: (index) => timeScale.logicalToCoordinate(index as Logical),
    priceToYConversion: () => {
      // The price axis stays linear, so two prices give every other; the component's own conversion
      // looks up the first visible bar at every call.
      const zero = series.priceToCoordinate(0);
      const one = series.priceToCoordinate(1);
      if (zero === null || one === null) return null;
      const perUnit = one - zero;
      return (price) => zero + price * perUnit;
    },
    onCrosshairMove: (listener) => {
      const handler = (event: MouseEventParams<Time>) => {
        const data = event.seriesData.get(series) as CandlestickData<Time> | undefined;
        listener(
          data === undefined || data.open === undefined
            ? null
            : { time: data.time as number, open: data.open, high: data.high, low: data.low, close: data.close },
        );
      };
      chart.subscribeCrosshairMove(handler);
      return () => chart.unsubscribeCrosshairMove(handler);
    },
    onVisibleRangeChange: (listener) => {
      timeScale.subscribeVisibleLogicalRangeChange(listener);
      return () => timeScale.unsubscribeVisibleLogicalRangeChange(listener);
    },
    remove: () => chart.remove(),
  };
}
