import type { TradeRecord } from '../common/hostRecords';
import type { Bar } from './bars';
import type { ChartPreferences } from './chartPreferences';
import { tradeBarIndex } from './tradeRules';

/** One arrow on the chart: buys below the bar pointing up, every other side above pointing down. */
export interface TradeMarker {
  /** The bar's time and its index (0 for the oldest). */
  time: number;
  index: number;
  buy: boolean;
  color: string;
}

/** The markers of the chart's symbol, ordered by time (equal times keep the trades' order). */
export function buildTradeMarkers(
  trades: readonly TradeRecord[],
  bars: readonly Bar[],
  symbol: string,
  { showMarkers, upColor, downColor }: Pick<ChartPreferences, 'showMarkers' | 'upColor' | 'downColor'>,
): TradeMarker[] {
  if (!showMarkers || bars.length === 0) return [];
  return trades
    .filter((trade) => trade.symbol === symbol)
    .map((trade): TradeMarker => {
      const buy = trade.side === 'BUY';
      const index = tradeBarIndex(bars, trade);
      return { time: bars[index]!.time, index, buy, color: buy ? upColor : downColor };
    })
    .sort((a, b) => a.time - b.time);
}

export function sameMarkers(a: readonly TradeMarker[], b: readonly TradeMarker[]): boolean {
  return (
    a.length === b.length &&
    a.every((marker, index) => {
      const other = b[index]!;
      return marker.index === other.index && marker.time === other.time && marker.buy === other.buy && marker.color === other.color;
    })
  );
}
