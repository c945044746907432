import * as m from 'motion/react-m';
import { AnimatePresence } from 'motion/react-sync';
import { useLayoutEffect, useRef, useState, type MouseEvent, type PointerEvent } from 'react';
import type { Candle, Timeframe, TradeRecord } from '../common/hostRecords';
import type { Bar } from './bars';
import { formatPrice, pricePrecision } from './chartFormat';
import type { ChartPreferences } from './chartPreferences';
import { ChartView, type FocusRequest } from './chartView';
import { createLightweightAdapter } from './lightweightAdapter';
import { useBars } from './useBars';
import { clampMenuPosition, type MenuPosition } from './viewRanges';
import { ZoneOverlay } from './zoneOverlay';
import './chart.css';

export interface CandlestickChartProps {
  /** Bars oldest first. */
  candles: readonly Candle[];
  /** The trades returned with the candles; other symbols' trades are ignored. */
  trades: readonly TradeRecord[];
  symbol: string;
  timeframe: Timeframe;
  /** True while the first load of the current candle cycle is under way. */
  loading: boolean;
  preferences: ChartPreferences;
  /** A trade to frame; a new token frames again. */
  focusRequest: FocusRequest | null;
  /** A new number resets the view as the Reset button does. */
  resetRequest?: number;
  /** The context menu switches the zones. */
  onRiskBoxesChange(show: boolean): void;
  /** Reports each zone projection with its duration (for benchmarks). */
  onZonesProjected?: (zoneCount: number, durationMs: number) => void;
}

const frames = {
  request: (callback: () => void) => requestAnimationFrame(callback),
  cancel: (handle: number) => cancelAnimationFrame(handle),
};

/**
 * One symbol's candles with trade markers, take-profit and stop zones, the OHLC read-out, a reset
 * button and a context menu. A change of symbol or timeframe creates a new chart.
 */
export function CandlestickChart(props: CandlestickChartProps) {
  const { candles, trades, symbol, timeframe, loading, preferences, focusRequest, onRiskBoxesChange } = props;
  const bars = useBars(candles);
  const areaRef = useRef<HTMLDivElement>(null);
  const overlayRef = useRef<SVGSVGElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<ChartView | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const [hovered, setHovered] = useState<Bar | null>(null);
  const [menu, setMenu] = useState<MenuPosition | null>(null);

  useLayoutEffect(() => {
    const area = areaRef.current!;
    const overlay = new ZoneOverlay(overlayRef.current!);
    const { preferences: initial, candles: initialCandles } = latest.current;
    const newest = initialCandles[initialCandles.length - 1];
    const adapter = createLightweightAdapter(area, timeframe, initial, pricePrecision(newest ?? null));
    const view = new ChartView({
      adapter,
      frames,
      interactionTarget: area,
      observeSize: (onResize) => {
        const observer = new ResizeObserver(onResize);
        observer.observe(area);
        return () => observer.disconnect();
      },
      onHover: setHovered,
      onZones: (zones, precision) => overlay.draw(zones, precision),
      measure: {
        now: () => performance.now(),
        report: (count, ms) => latest.current.onZonesProjected?.(count, ms),
      },
    });
    viewRef.current = view;
    return () => {
      view.dispose();
      overlay.clear();
      viewRef.current = null;
      setHovered(null);
    };
  }, [symbol, timeframe]);

  useLayoutEffect(() => {
    viewRef.current?.update({ bars, trades, symbol, timeframe, loading, preferences, focusRequest });
  });

  const seenResetRequest = useRef(props.resetRequest);
  useLayoutEffect(() => {
    if (props.resetRequest === seenResetRequest.current) return;
    seenResetRequest.current = props.resetRequest;
    viewRef.current?.resetView();
  }, [props.resetRequest]);

  const shownBar = hovered ?? bars[bars.length - 1] ?? null;

  const openMenu = (event: MouseEvent<HTMLDivElement>) => {
    event.preventDefault();
    const bounds = event.currentTarget.getBoundingClientRect();
    setMenu(
      clampMenuPosition({ x: event.clientX - bounds.left, y: event.clientY - bounds.top }, bounds.width, bounds.height),
    );
  };
  const closeMenuOutside = (event: PointerEvent<HTMLDivElement>) => {
    if (menu !== null && !menuRef.current?.contains(event.target as Node)) setMenu(null);
  };

  return (
    <div
      className={loading ? 'market-chart market-chart--loading' : 'market-chart'}
      onContextMenu={openMenu}
      onPointerDownCapture={closeMenuOutside}
    >
      {preferences.showOhlc && shownBar !== null && <OhlcReadout bar={shownBar} />}
      <button type="button" className="chart-reset" onClick={() => viewRef.current?.resetView()}>
        Reset
      </button>
      <div
        ref={areaRef}
        className="chart-canvas"
        role="img"
        aria-label={`${symbol} ${timeframe} interactive candlestick chart`}
      />
      <svg ref={overlayRef} className="chart-risk-overlay" aria-hidden="true" style={{ display: 'none' }} />
      <AnimatePresence>
        {menu !== null && (
          <m.div
            ref={menuRef}
            key="menu"
            className="chart-context-menu"
            role="menu"
            style={{ left: menu.x, top: menu.y }}
            initial={{ opacity: 0, scale: 0.97 }}
            animate={{ opacity: 1, scale: 1 }}
            exit={{ opacity: 0, scale: 0.97 }}
            transition={{ duration: 0.12 }}
            onKeyDown={(event) => event.key === 'Escape' && setMenu(null)}
          >
            <button
              type="button"
              role="menuitemcheckbox"
              aria-checked={preferences.showRiskBoxes}
              className="chart-context-menu__item"
              autoFocus
              onClick={() => {
                onRiskBoxesChange(!preferences.showRiskBoxes);
                setMenu(null);
              }}
            >
              <span>TP / stop zones</span>
              <span
                className={
                  preferences.showRiskBoxes ? 'chart-context-menu__switch chart-context-menu__switch--on' : 'chart-context-menu__switch'
                }
                aria-hidden="true"
              />
            </button>
          </m.div>
        )}
      </AnimatePresence>
      {bars.length === 0 &&
        (loading ? (
          <div className="chart-loading-overlay">
            <span className="chart-loading-overlay__spinner" aria-hidden="true" />
            Loading candles
          </div>
        ) : (
          <div className="chart-empty-overlay">No chart data for {symbol}</div>
        ))}
    </div>
  );
}

function OhlcReadout({ bar }: { bar: Bar }) {
  const precision = pricePrecision(bar);
  const items: [string, number][] = [
    ['O', bar.open],
    ['H', bar.high],
    ['L', bar.low],
  ];
  const closeClass = bar.close >= bar.open ? 'chart-ohlc__value--positive' : 'chart-ohlc__value--negative';
  return (
    <div className="chart-ohlc">
      {items.map(([label, value]) => (
        <span key={label} className="chart-ohlc__item">
          {label} <b className="chart-ohlc__value">{formatPrice(value, precision)}</b>
        </span>
      ))}
      <span className="chart-ohlc__item">
        C <b className={`chart-ohlc__value ${closeClass}`}>{formatPrice(bar.close, precision)}</b>
      </span>
    </div>
  );
}
