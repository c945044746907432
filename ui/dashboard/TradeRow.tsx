import { memo } from 'react';
import { formatEtDay, formatEtTime, formatTradePrice, parseTime, tradeResult } from '../common/format';
import type { TradeRecord } from '../common/hostRecords';

/**
 * A trade as a button that frames it on the chart; `showReason` gives the full list's row with time and
 * reason columns. Rendered again only when its trade object or handler changes.
 */
export const TradeRow = memo(function TradeRow({
  trade,
  onFocus,
  showReason = false,
}: {
  trade: TradeRecord;
  onFocus(trade: TradeRecord): void;
  showReason?: boolean;
}) {
  const time = parseTime(trade.time);
  const result = tradeResult(trade.pnl);
  const buy = trade.side === 'BUY';
  return (
    <button type="button" className={showReason ? 'trade-row trade-row--full' : 'trade-row'} title={`${trade.reason} · Show on chart`} onClick={() => onFocus(trade)}>
      <span className="trade-row__market">
        <strong>{trade.symbol}</strong>
        {!showReason && <small>{time === null ? '—' : `${formatEtTime(time)} ET`}</small>}
      </span>
      <span className={buy ? 'positive' : 'negative'}>{buy ? 'Buy' : 'Sell'}</span>
      <span className="trade-row__price">{formatTradePrice(trade.price)}</span>
      {showReason && (
        <>
          <span className="trade-row__time">{time === null ? '—' : `${formatEtDay(time)} · ${formatEtTime(time)} ET`}</span>
          <span className="trade-row__reason">{trade.reason}</span>
        </>
      )}
      <span className={`trade-row__result ${result.className}`}>{result.text}</span>
    </button>
  );
});

/** A list key for a trade: its id where it has one, else its place. */
export function tradeKey(trade: TradeRecord, index: number): string {
  return `${trade.runId ?? 'run'}:${trade.id ?? index}:${trade.time}:${trade.intent}`;
}
