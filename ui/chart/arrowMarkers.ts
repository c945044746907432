import {
  MismatchDirection,
  type AutoscaleInfo,
  type CandlestickData,
  type IPrimitivePaneRenderer,
  type IPrimitivePaneView,
  type ISeriesPrimitive,
  type Logical,
  type SeriesAttachedParameter,
  type Time,
} from 'lightweight-charts';

/** One arrow on a bar: below it pointing up, or above it pointing down. */
export interface ArrowMarker {
  /** The bar's index, 0 for the oldest. */
  index: number;
  below: boolean;
  color: string;
}

interface PlacedArrow {
  x: number;
  y: number;
  up: boolean;
  color: string;
}

type DrawTarget = Parameters<IPrimitivePaneRenderer['draw']>[0];

// The component's own marker sizes, in pixels.
const MIN_SHAPE = 12;
const MAX_SHAPE = 30;
const MIN_MARGIN = 3;

function ceiledEven(value: number): number {
  const ceiled = Math.ceil(value);
  return ceiled % 2 !== 0 ? ceiled - 1 : ceiled;
}

function ceiledOdd(value: number): number {
  const ceiled = Math.ceil(value);
  return ceiled % 2 === 0 ? ceiled - 1 : ceiled;
}

const scaled = (barSpacing: number, factor: number) => ceiledOdd(Math.min(Math.max(barSpacing, MIN_SHAPE), MAX_SHAPE) * factor);
const shapeHeight = (barSpacing: number) => ceiledEven(scaled(barSpacing, 1));
const shapeMargin = (barSpacing: number) => Math.max(scaled(barSpacing, 0.1), MIN_MARGIN);

/** The first marker at or after bar `index`, in markers ordered by bar. */
function firstAtOrAfter(markers: readonly ArrowMarker[], index: number): number {
  let low = 0;
  let high = markers.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (markers[middle]!.index < index) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * Arrow markers drawn as the component's own marker set draws arrows (same sizes, stacking and
 * autoscale margins), but placed by bar index: the component's set reads back every bar of the
 * series at each data change, which costs a long series a copy of all its bars per refresh.
 */
export class ArrowMarkers implements ISeriesPrimitive<Time> {
  private markers: readonly ArrowMarker[] = [];
  private hasAbove = false;
  private hasBelow = false;
  private attachedTo: SeriesAttachedParameter<Time> | null = null;
  private readonly views: readonly IPrimitivePaneView[] = [{ renderer: () => this.renderer() }];

  /** `sizeFactor`: the arrows' size as a multiple of the component's normal marker size. */
  constructor(private readonly sizeFactor: number) {}

  /** Replaces the markers; they are ordered by bar. */
  setMarkers(markers: readonly ArrowMarker[]): void {
    this.markers = markers;
    this.hasAbove = markers.some((marker) => !marker.below);
    this.hasBelow = markers.some((marker) => marker.below);
    this.attachedTo?.requestUpdate();
  }

  attached(param: SeriesAttachedParameter<Time>): void {
    this.attachedTo = param;
  }

  detached(): void {
    this.attachedTo = null;
  }

  paneViews(): readonly IPrimitivePaneView[] {
    return this.views;
  }

  autoscaleInfo(): AutoscaleInfo | null {
    if (this.attachedTo === null || this.markers.length === 0) return null;
    const { barSpacing } = this.attachedTo.chart.timeScale().options();
    const margin = shapeHeight(barSpacing) * 1.5 + shapeMargin(barSpacing) * 2;
    return { priceRange: null, margins: { above: this.hasAbove ? margin : 0, below: this.hasBelow ? margin : 0 } };
  }

  private renderer(): IPrimitivePaneRenderer | null {
    const placed = this.place();
    if (placed === null) return null;
    return {
      draw: (target: DrawTarget) =>
        target.useBitmapCoordinateSpace(({ context, horizontalPixelRatio, verticalPixelRatio }) => {
          for (const arrow of placed.arrows) drawArrow(context, arrow, placed.size, horizontalPixelRatio, verticalPixelRatio);
        }),
    };
  }

  /** The arrows on the bars in view, stacked away from their bar from the second one on. */
  private place(): { arrows: PlacedArrow[]; size: number } | null {
    if (this.attachedTo === null || this.markers.length === 0) return null;
    const { chart, series } = this.attachedTo;
    const timeScale = chart.timeScale();
    const range = timeScale.getVisibleLogicalRange();
    if (range === null) return null;
    const { barSpacing } = timeScale.options();
    const size = shapeHeight(barSpacing) * this.sizeFactor;
    const margin = shapeMargin(barSpacing);
    // One bar more on each side: an arrow wider than a bar shows beside it.
    const last = Math.ceil(range.to) + 1;
    const arrows: PlacedArrow[] = [];
    let bar = Number.NaN;
    let above = margin;
    let below = margin;
    let data: CandlestickData<Time> | null = null;
    for (let at = firstAtOrAfter(this.markers, Math.floor(range.from) - 1); at < this.markers.length; at += 1) {
      const marker = this.markers[at]!;
      if (marker.index > last) break;
      if (marker.index !== bar) {
        bar = marker.index;
        above = margin;
        below = margin;
        data = series.dataByIndex(bar, MismatchDirection.None) as CandlestickData<Time> | null;
      }
      const x = timeScale.logicalToCoordinate(bar as Logical);
      const price = data === null ? null : series.priceToCoordinate(marker.below ? data.low : data.high);
      if (x === null || price === null) continue;
      if (marker.below) {
        arrows.push({ x, y: price + size / 2 + below, up: true, color: marker.color });
        below += size + margin;
      } else {
        arrows.push({ x, y: price - size / 2 - above, up: false, color: marker.color });
        above += size + margin;
      }
    }
    return { arrows, size };
  }
}

function drawArrow(
  context: CanvasRenderingContext2D,
  { x, y, up, color }: PlacedArrow,
  size: number,
  horizontalPixelRatio: number,
  verticalPixelRatio: number,
): void {
  // Centred on a device pixel as the component centres its bars.
  const tickWidth = Math.max(1, Math.floor(horizontalPixelRatio));
  const centreX = Math.round(x * horizontalPixelRatio) + (tickWidth % 2) / 2;
  const centreY = y * verticalPixelRatio;
  const half = ((ceiledOdd(Math.max(size, MIN_SHAPE)) - 1) / 2) * horizontalPixelRatio;
  const halfBase = ((ceiledOdd(size / 2) - 1) / 2) * horizontalPixelRatio;
  const toward = up ? -half : half;
  context.fillStyle = color;
  context.beginPath();
  context.moveTo(centreX - half, centreY);
  context.lineTo(centreX, centreY + toward);
  context.lineTo(centreX + half, centreY);
  context.lineTo(centreX + halfBase, centreY);
  context.lineTo(centreX + halfBase, centreY - toward);
  context.lineTo(centreX - halfBase, centreY - toward);
  context.lineTo(centreX - halfBase, centreY);
  context.fill();
}
