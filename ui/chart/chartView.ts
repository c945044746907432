import type { Timeframe, TradeRecord } from '../common/hostRecords';
import type { Bar } from './bars';
import type { ChartAdapter } from './chartAdapter';
import { pricePrecision } from './chartFormat';
import type { ChartPreferences } from './chartPreferences';
import { planSeriesUpdate, type SeriesUpdate } from './seriesUpdate';
import { buildTradeMarkers, sameMarkers, type TradeMarker } from './tradeMarkers';
import { buildRiskZones, pairTrades, sameTrade, sameTradeLists, snapIndex, tradeBarIndex, type RiskZone } from './tradeRules';
import { focusRange, isAtLiveEdge, resetRange, type BarRange } from './viewRanges';
import type { ProjectedZone } from './zoneGeometry';

/** A trade to frame; a new `token` asks for framing again. */
export interface FocusRequest {
  trade: TradeRecord;
  token: string | number;
}

export interface ChartInputs {
  bars: readonly Bar[];
  trades: readonly TradeRecord[];
  symbol: string;
  timeframe: Timeframe;
  loading: boolean;
  preferences: ChartPreferences;
  focusRequest: FocusRequest | null;
}

/** Display frames: `requestAnimationFrame` and `cancelAnimationFrame` in the page. */
export interface FrameScheduler {
  request(callback: () => void): number;
  cancel(handle: number): void;
}

/** The part of the drawing area the zone redraw listens to. */
export type InteractionTarget = Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;

export interface ChartViewEffects {
  adapter: ChartAdapter;
  frames: FrameScheduler;
  interactionTarget: InteractionTarget;
  /** Calls `onResize` at every size change of the drawing area; returns the stop. */
  observeSize(onResize: () => void): () => void;
  /** The bar under the crosshair changed. */
  onHover(bar: Bar | null): void;
  /** The projected zones, with the decimals of their labels; empty when the zones are off. */
  onZones(zones: readonly ProjectedZone[], precision: number): void;
  /** Measures each projection (for benchmarks): a clock and a report. */
  measure?: { now(): number; report(zoneCount: number, durationMs: number): void };
}

/** A zone with the indexes of its start and end bars, the time axis' own unit. */
interface PlacedZone {
  zone: RiskZone;
  startIndex: number;
  endIndex: number;
}

function placeZones(zones: readonly RiskZone[], bars: readonly Bar[]): PlacedZone[] {
  return zones.map((zone) => ({ zone, startIndex: snapIndex(bars, zone.startTime), endIndex: snapIndex(bars, zone.endTime) }));
}

const REDRAW_EVENTS = ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'wheel', 'dblclick'] as const;
const LISTENER_OPTIONS: AddEventListenerOptions = { capture: true, passive: true };

/**
 * The chart's behaviour over a candlestick component: data updates with live-edge following, the
 * initial view, trade framing, preference changes and zone projection at most once per frame.
 */
export class ChartView {
  private inputs: ChartInputs | null = null;
  private heldBars: readonly Bar[] = [];
  private seriesPrecision: number | null = null;
  private markers: readonly TradeMarker[] = [];
  private zones: readonly PlacedZone[] = [];
  private hovered: Bar | null = null;
  private initialViewApplied = false;
  private initialFrame: number | null = null;
  private focusAfterInitialView = false;
  private lastFocusToken: string | number | null = null;
  private projectionFrame: number | null = null;
  private redrawSources: (() => void)[] = [];
  private readonly unsubscribeCrosshair: () => void;
  private readonly requestRedraw = () => this.scheduleProjection();

  constructor(private readonly effects: ChartViewEffects) {
    this.unsubscribeCrosshair = effects.adapter.onCrosshairMove((bar) => {
      this.hovered = bar;
      effects.onHover(bar);
    });
  }

  /** Takes new inputs; each step runs only when what it depends on changed. */
  update(incoming: ChartInputs): void {
    const previous = this.inputs;
    // A new answer brings its trades as new records, usually the same ones: the held list stays then.
    const next = previous !== null && sameTradeLists(previous.trades, incoming.trades) ? { ...incoming, trades: previous.trades } : incoming;
    this.inputs = next;
    const changed = <K extends keyof ChartInputs>(...keys: K[]) =>
      previous === null || keys.some((key) => previous[key] !== next[key]);
    const preferenceChanged = (...keys: (keyof ChartPreferences)[]) =>
      previous === null || keys.some((key) => previous.preferences[key] !== next.preferences[key]);

    if (previous !== null && previous.preferences !== next.preferences) {
      this.effects.adapter.applyPreferences(next.preferences);
    }
    const barsChanged = changed('bars');
    const plan: SeriesUpdate = barsChanged ? planSeriesUpdate(this.heldBars, next.bars) : { kind: 'none' };
    // Markers and zones read only the bars' times, which only a full replace or appended bars change.
    const placesChanged =
      changed('trades', 'symbol') || plan.kind === 'full' || (plan.kind === 'tail' && next.bars.length !== this.heldBars.length);
    const markersChanged = placesChanged || preferenceChanged('upColor', 'downColor', 'showMarkers');
    if (barsChanged || markersChanged) {
      this.updateData(next, plan, markersChanged);
    }
    if (placesChanged) {
      this.zones = placeZones(buildRiskZones(next.trades, next.bars, next.symbol), next.bars);
    }
    if (next.preferences.showRiskBoxes) {
      // New prices can move the zones too, through the price axis.
      if (placesChanged || barsChanged || preferenceChanged('showRiskBoxes')) this.startRedraws();
    } else if (preferenceChanged('showRiskBoxes')) {
      this.stopRedraws();
      this.effects.onZones([], this.labelPrecision());
    }
    if (changed('bars', 'trades', 'symbol', 'timeframe', 'loading', 'focusRequest')) {
      this.tryFocus();
    }
  }

  /** Shows the newest 110 bars; with no bars it does nothing. */
  resetView(): void {
    const range = resetRange(this.inputs?.bars.length ?? 0);
    if (range !== null) this.showRange(range);
  }

  dispose(): void {
    if (this.initialFrame !== null) this.effects.frames.cancel(this.initialFrame);
    this.stopRedraws();
    this.unsubscribeCrosshair();
    this.effects.adapter.remove();
    this.inputs = null;
  }

  private updateData({ bars, trades, symbol, preferences }: ChartInputs, plan: SeriesUpdate, markersChanged: boolean): void {
    const { adapter } = this.effects;
    const previousCount = this.heldBars.length;
    const atLiveEdge = isAtLiveEdge(adapter.visibleRange(), previousCount);

    if (plan.kind === 'full') adapter.setBars(bars);
    else if (plan.kind === 'tail') plan.bars.forEach((bar) => adapter.updateBar(bar));
    this.heldBars = bars;

    const precision = pricePrecision(bars[bars.length - 1]);
    if (precision !== this.seriesPrecision) {
      adapter.setPricePrecision(precision);
      this.seriesPrecision = precision;
    }

    if (markersChanged) {
      const markers = buildTradeMarkers(trades, bars, symbol, preferences);
      if (!sameMarkers(markers, this.markers)) {
        adapter.setMarkers(markers);
        this.markers = markers;
      }
    }

    if (!this.initialViewApplied && bars.length > 0) {
      this.initialViewApplied = true;
      this.initialFrame = this.effects.frames.request(() => {
        this.initialFrame = null;
        this.resetView();
        if (this.focusAfterInitialView) {
          this.focusAfterInitialView = false;
          this.tryFocus();
        }
      });
    } else if (atLiveEdge && bars.length > 0 && bars.length >= previousCount) {
      adapter.scrollToNewest();
    }
  }

  private tryFocus(): void {
    const inputs = this.inputs;
    const request = inputs?.focusRequest;
    if (!inputs || !request || inputs.loading || inputs.bars.length === 0 || request.token === this.lastFocusToken) {
      return;
    }
    // The initial view waits for the next frame; a focus asked for meanwhile comes after it.
    if (this.initialFrame !== null) {
      this.focusAfterInitialView = true;
      return;
    }
    const { bars, trades, symbol, timeframe } = inputs;
    const trade = trades.find((candidate) => sameTrade(candidate, request.trade));
    if (trade === undefined) return;
    const pair = pairTrades(trades, symbol).find(
      ({ entry, exit }) => sameTrade(entry, trade) || (exit !== null && sameTrade(exit, trade)),
    );
    const framed = pair === undefined ? [trade] : pair.exit === null ? [pair.entry] : [pair.entry, pair.exit];
    const indexes = framed.map((record) => tradeBarIndex(bars, record));
    this.showRange(focusRange(Math.min(...indexes), Math.max(...indexes), timeframe));
    this.lastFocusToken = request.token;
  }

  private showRange(range: BarRange): void {
    this.effects.adapter.setVisibleRange(range);
    this.effects.adapter.autoScalePrices();
  }

  private labelPrecision(): number {
    const bars = this.inputs?.bars ?? [];
    return pricePrecision(this.hovered ?? bars[bars.length - 1]);
  }

  /** Listens for what moves the zones (once) and asks for a projection now. */
  private startRedraws(): void {
    if (this.redrawSources.length === 0) {
      const { adapter, interactionTarget, observeSize } = this.effects;
      for (const type of REDRAW_EVENTS) interactionTarget.addEventListener(type, this.requestRedraw, LISTENER_OPTIONS);
      this.redrawSources = [
        () => {
          for (const type of REDRAW_EVENTS) {
            interactionTarget.removeEventListener(type, this.requestRedraw, LISTENER_OPTIONS);
          }
        },
        adapter.onVisibleRangeChange(this.requestRedraw),
        observeSize(this.requestRedraw),
      ];
    }
    this.scheduleProjection();
  }

  private stopRedraws(): void {
    this.redrawSources.forEach((stop) => stop());
    this.redrawSources = [];
    if (this.projectionFrame !== null) {
      this.effects.frames.cancel(this.projectionFrame);
      this.projectionFrame = null;
    }
  }

  /** At most one projection waits for the next frame; later requests join it. */
  private scheduleProjection(): void {
    if (this.projectionFrame === null) {
      this.projectionFrame = this.effects.frames.request(() => {
        this.projectionFrame = null;
        this.project();
      });
    }
  }

  private project(): void {
    const { adapter, measure } = this.effects;
    const started = measure?.now();
    const projected: ProjectedZone[] = [];
    const priceToY = adapter.priceToYConversion();
    if (priceToY !== null) {
      for (const { zone, startIndex, endIndex } of this.zones) {
        const startX = adapter.barToX(startIndex);
        const endX = adapter.barToX(endIndex);
        if (startX === null || endX === null) continue;
        projected.push({
          ...zone,
          startX,
          endX,
          entryY: priceToY(zone.entryPrice),
          stopY: zone.stopLoss === null ? null : priceToY(zone.stopLoss),
          takeProfitY: zone.takeProfit === null ? null : priceToY(zone.takeProfit),
        });
      }
    }
    this.effects.onZones(projected, this.labelPrecision());
    if (measure !== undefined && started !== undefined) measure.report(projected.length, measure.now() - started);
  }
}
