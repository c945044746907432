import { useMemo } from 'react';
import type { TradeRecord } from '../common/hostRecords';
import { WindowedList } from '../common/WindowedList';
import { tradeKey, TradeRow } from './TradeRow';
import { tradesNewestFirst } from './workspaceRules';
import { ModalDialog } from './ModalDialog';

export interface AllTradesDialogProps {
  botName: string;
  periodCaption: string;
  trades: readonly TradeRecord[];
  /** A row frames its trade on the chart and closes the list. */
  onFocus(trade: TradeRecord): void;
  onClose(): void;
  /** Saves the period's trades as a CSV file. */
  onExport(): void;
}

/** Every trade of the period, newest first, in a scrolling list over the workspace. */
export function AllTradesDialog({ botName, periodCaption, trades, onFocus, onClose, onExport }: AllTradesDialogProps) {
  const rows = useMemo(() => tradesNewestFirst(trades), [trades]);
  return (
    <ModalDialog className="all-trades" titleId="all-trades-title" onClose={onClose}>
      <header className="all-trades__header">
        <div>
          <span className="all-trades__caption">
            {botName} · {periodCaption}
          </span>
          <h2 id="all-trades-title">All trades</h2>
        </div>
        <button type="button" className="all-trades__export" disabled={rows.length === 0} onClick={onExport}>
          Export CSV
        </button>
        <button type="button" className="dialog-close" aria-label="Close trade list" data-autofocus onClick={onClose}>
          ×
        </button>
      </header>
      <div className="trade-columns trade-columns--full" aria-hidden="true">
        <span>Market</span>
        <span>Side</span>
        <span>Price</span>
        <span>Time</span>
        <span>Reason</span>
        <span>P&amp;L</span>
      </div>
      <WindowedList
        className="all-trades__list"
        items={rows}
        itemKey={tradeKey}
        renderItem={(trade) => <TradeRow trade={trade} onFocus={onFocus} showReason />}
        empty={<p className="trade-list__empty">No trades in this period</p>}
      />
    </ModalDialog>
  );
}
