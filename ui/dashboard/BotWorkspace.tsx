import * as m from 'motion/react-m';
import { AnimatePresence } from 'motion/react-sync';
import { memo, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { CandlestickChart } from '../chart/CandlestickChart';
import type { ChartPreferences } from '../chart/chartPreferences';
import type { Timers } from '../common/delay';
import { failureText } from '../common/failureText';
import { FlipValue } from '../common/FlipValue';
import { formatFixed, formatMarketDay, formatUsdWhole, signClass, signedUsd } from '../common/format';
import type { HostBridge } from '../common/hostBridge';
import type { BotSnapshot, Timeframe, TradeRecord } from '../common/hostRecords';
import { downloadText } from '../common/download';
import type { Period } from '../common/preferences';
import { WindowedList } from '../common/WindowedList';
import { AllTradesDialog } from './AllTradesDialog';
import { DailyLimitGauge } from './DailyLimitGauge';
import { tradesCsv, tradesFileName } from './tradeCsv';
import { FreshnessLabel } from './FreshnessLabel';
import { tradeKey, TradeRow } from './TradeRow';
import type { WorkspaceShortcutRelay } from './shortcutListener';
import { stepThrough, type WorkspaceShortcut } from './shortcuts';
import { useCandleCycle } from './useCandleCycle';
import {
  focusTime,
  freshnessTime,
  periodTrades,
  RUN_FAILURE_FALLBACK,
  startingCandles,
  statusClass,
  symbolTabLabel,
  timeframeDescription,
  TIMEFRAMES,
  toggleLook,
  type FocusRequest,
} from './workspaceRules';

export interface BotWorkspaceProps {
  bot: BotSnapshot;
  canControl: boolean;
  chartPreferences: ChartPreferences;
  marketDate: string;
  period: Period;
  bridge: HostBridge;
  timers: Timers;
  now: () => number;
  /** Delivers the chart's keyboard shortcuts while this workspace is shown. */
  shortcuts: Pick<WorkspaceShortcutRelay, 'attach'>;
  onOpenBots(): void;
  onPeriodChange(period: Period): void;
  onRiskBoxesChange(on: boolean): void;
  onStatusChange(running: boolean): Promise<void>;
}

/** "Jan 6 ET" for the day, or the session when the snapshot has no readable market day. */
function dayCaption(marketDate: string): string {
  const day = formatMarketDay(marketDate);
  return day === null ? 'US session' : `${day} ET`;
}

/** One bot: run state, period figures, the chart of one of its symbols and its trades. Skips shell renders that change none of its props. */
export const BotWorkspace = memo(function BotWorkspace(props: BotWorkspaceProps) {
  const { bot, canControl, chartPreferences, marketDate, period, bridge, timers, now } = props;
  const [symbol, setSymbol] = useState(() => bot.symbols[0] ?? '');
  const [timeframe, setTimeframe] = useState<Timeframe>('1m');
  const [focus, setFocus] = useState<FocusRequest | null>(null);
  const focusCounter = useRef(0);
  const [busy, setBusy] = useState(false);
  // A refused pause or resume, shown while the bot keeps the status it was refused in.
  const [toggleFailure, setToggleFailure] = useState<{ text: string; status: string } | null>(null);
  const [allTradesOpen, setAllTradesOpen] = useState(false);
  const [resetRequest, setResetRequest] = useState(0);

  const chart = useCandleCycle(
    bridge,
    timers,
    { botId: bot.id, symbol, timeframe, focusTime: focusTime(focus, symbol) },
    startingCandles(bot, symbol, timeframe),
    bot.interval,
  );

  const performance = bot.performance[period];
  const trades = periodTrades(bot, period);
  const toggle = toggleLook(bot.status, canControl, busy);
  const profitClass = signClass(performance.profit);

  // One handler for the workspace's life, so that unchanged trade rows skip a refresh.
  const focusOn = useCallback((trade: TradeRecord) => {
    focusCounter.current += 1;
    setSymbol(trade.symbol);
    setFocus({ trade, token: focusCounter.current });
  }, []);

  const renderTrade = useCallback((trade: TradeRecord) => <TradeRow trade={trade} onFocus={focusOn} />, [focusOn]);

  const onShortcut = useRef<(action: WorkspaceShortcut) => void>(null);
  // The tabs' own clicks, done from the keys; a symbol step drops the trade focus as a tab click does.
  onShortcut.current = (action) => {
    if (action.kind === 'timeframe') setTimeframe(action.timeframe);
    else if (action.kind === 'reset-chart') setResetRequest((count) => count + 1);
    else {
      const next = stepThrough(bot.symbols, symbol, action.step);
      if (next !== null && next !== symbol) {
        setSymbol(next);
        setFocus(null);
      }
    }
  };
  const { shortcuts } = props;
  useEffect(() => shortcuts.attach((action) => onShortcut.current?.(action)), [shortcuts]);

  const runToggle = async () => {
    const status = bot.status;
    setBusy(true);
    setToggleFailure(null);
    try {
      await props.onStatusChange(toggle.running);
    } catch (failure) {
      setToggleFailure({ text: failureText(failure, RUN_FAILURE_FALLBACK), status });
    } finally {
      setBusy(false);
    }
  };
  const shownToggleFailure = toggleFailure !== null && toggleFailure.status === bot.status ? toggleFailure.text : null;

  return (
    <m.section
      className="bot-workspace"
      aria-label={`${bot.name} workspace`}
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      transition={{ duration: 0.25 }}
    >
      <header className="bot-status-bar dashboard-panel">
        <button type="button" className="bot-identity" onClick={props.onOpenBots}>
          <span className={`runtime-dot ${statusClass(bot.status)}`} aria-hidden="true" />
          <strong className="bot-identity__status">{bot.status}</strong>
          <span className="bot-identity__label">{bot.label}</span>
          <svg className="bot-identity__chevron" viewBox="0 0 14 14" aria-hidden="true">
            <path d="m4 5 3 3 3-3" />
          </svg>
        </button>
        <div className="bot-status-bar__actions">
          <DailyLimitGauge bot={bot} />
          <div className="segmented period-switch" role="radiogroup" aria-label="Performance period">
            {(['day', 'week'] as const).map((choice) => (
              <button
                key={choice}
                type="button"
                role="radio"
                aria-checked={period === choice}
                className={period === choice ? 'active' : ''}
                onClick={() => props.onPeriodChange(choice)}
              >
                {choice === 'day' ? 'Day' : 'Week'}
              </button>
            ))}
          </div>
          <div className="bar-profit">
            <span className="bar-profit__caption">{period === 'day' ? dayCaption(marketDate) : 'Last 7 days'}</span>
            <FlipValue className={`bar-profit__value ${profitClass}`} text={signedUsd(performance.profit)} />
          </div>
          <div className="bot-toggle-cluster">
            <button type="button" className={toggle.className} disabled={toggle.disabled} onClick={() => void runToggle()}>
              {toggle.text}
            </button>
            {shownToggleFailure !== null && (
              <p className="bot-toggle-error" role="alert">
                <span>{shownToggleFailure}</span>
                <button type="button" className="bot-toggle-error__dismiss" aria-label="Dismiss" onClick={() => setToggleFailure(null)}>
                  ×
                </button>
              </p>
            )}
          </div>
        </div>
      </header>

      <div className="stats-strip dashboard-panel">
        <StatCell caption={period === 'day' ? 'Today’s P&L' : '7-day P&L'} value={signedUsd(performance.profit)} valueClass={profitClass}>
          <FlipValue
            className={profitClass}
            text={`${performance.profit > 0 ? '+' : ''}${formatFixed(performance.profitPct, 2)}%`}
          />
        </StatCell>
        <StatCell caption="Equity" value={formatUsdWhole(bot.equity)}>
          Paper account
        </StatCell>
        <StatCell caption="Win rate" value={`${formatFixed(performance.winRate, 1)}%`}>
          {performance.tradeCount} closed trades · {period === 'day' ? 'US session' : '7 days'}
        </StatCell>
        <StatCell
          caption="Max drawdown"
          value={`${formatFixed(performance.drawdown, 2)}%`}
          valueClass={performance.drawdown < 0 ? 'negative' : ''}
        >
          {period === 'day' ? 'Session' : '7-day'} peak
        </StatCell>
      </div>

      <div className="trading-workspace">
        <section className="chart-panel dashboard-panel" aria-label="Chart">
          <div className="chart-panel__heading">
            <div className="chart-panel__title">
              <span className="live-source">
                {/* A new element for each load with fresh data: the pulse plays a few times, then rests. */}
                <span key={chart.loads} className="live-source__dot" aria-hidden="true" />
                Server data
              </span>
              <strong className="chart-panel__symbol">{symbol}</strong>
              <span className="chart-panel__description">{timeframeDescription(timeframe)}</span>
            </div>
            <div className="segmented symbol-tabs" role="group" aria-label="Chart symbol">
              {bot.symbols.map((entry) => (
                <button
                  key={entry}
                  type="button"
                  className={entry === symbol ? 'active' : ''}
                  aria-pressed={entry === symbol}
                  onClick={() => {
                    setSymbol(entry);
                    setFocus(null);
                  }}
                >
                  {symbolTabLabel(entry)}
                </button>
              ))}
            </div>
          </div>
          <div className="chart-toolbar">
            <div className="timeframe-tabs" role="radiogroup" aria-label="Chart timeframe">
              {TIMEFRAMES.map((choice) => (
                <button
                  key={choice.id}
                  type="button"
                  role="radio"
                  aria-checked={choice.id === timeframe}
                  className={choice.id === timeframe ? 'active' : ''}
                  onClick={() => setTimeframe(choice.id)}
                >
                  {choice.label}
                </button>
              ))}
            </div>
            {chartPreferences.showContext && <span className="chart-toolbar__hint">Drag to move · scroll to zoom</span>}
          </div>
          <CandlestickChart
            candles={chart.candles}
            trades={chart.trades}
            symbol={symbol}
            timeframe={timeframe}
            loading={chart.loading}
            preferences={chartPreferences}
            focusRequest={focus}
            resetRequest={resetRequest}
            onRiskBoxesChange={props.onRiskBoxesChange}
          />
          {chartPreferences.showContext && (
            <footer className="chart-footer">
              {chartPreferences.showMarkers && (
                <>
                  <span className="chart-footer__legend">
                    <span className="legend-dot legend-buy" aria-hidden="true" />↑ Buy
                  </span>
                  <span className="chart-footer__legend">
                    <span className="legend-dot legend-sell" aria-hidden="true" />↓ Sell
                  </span>
                </>
              )}
              {chartPreferences.showRiskBoxes && (
                <span className="chart-footer__legend">
                  <span className="legend-dot legend-risk" aria-hidden="true" />
                  TP / SL
                </span>
              )}
              {chart.failed ? (
                <span className="chart-error">Chart refresh failed</span>
              ) : (
                <span>
                  {chart.candles.length} bars · {chart.sourceInterval} source
                </span>
              )}
              <FreshnessLabel timeMs={freshnessTime(chart.candles, bot.updatedAt)} now={now} timers={timers} />
            </footer>
          )}
        </section>

        <section className="trades-panel dashboard-panel" aria-label="Recent trades">
          <div className="trades-panel__heading">
            <h2>Recent trades</h2>
            <span>{period === 'day' ? `${formatMarketDay(marketDate) ?? 'US session'} · ET` : 'Last 7 days · ET'}</span>
          </div>
          <TradeColumns />
          <WindowedList
            className="trade-list"
            items={trades}
            itemKey={tradeKey}
            renderItem={renderTrade}
            empty={<p className="trade-list__empty">No trades in this period</p>}
          />
          <button type="button" className="trades-panel__all" onClick={() => setAllTradesOpen(true)}>
            View all trades <span aria-hidden="true">→</span>
          </button>
        </section>
      </div>
      <AnimatePresence>
        {allTradesOpen && (
          <AllTradesDialog
            key="all-trades"
            botName={bot.name}
            periodCaption={period === 'day' ? dayCaption(marketDate) : 'Last 7 days'}
            trades={trades}
            onFocus={(trade) => {
              setAllTradesOpen(false);
              focusOn(trade);
            }}
            onClose={() => setAllTradesOpen(false)}
            onExport={() => downloadText(tradesFileName(bot.id, now()), tradesCsv(trades), 'text/csv')}
          />
        )}
      </AnimatePresence>
    </m.section>
  );
});

function TradeColumns() {
  return (
    <div className="trade-columns" aria-hidden="true">
      <span>Market</span>
      <span>Side</span>
      <span>Price</span>
      <span>P&amp;L</span>
    </div>
  );
}

function StatCell({ caption, value, valueClass = '', children }: { caption: string; value: string; valueClass?: string; children: ReactNode }) {
  return (
    <div className="stats-strip__cell">
      <span className="stats-strip__caption">{caption}</span>
      <FlipValue className={`stats-strip__value ${valueClass}`} text={value} />
      <span className="stats-strip__note">{children}</span>
    </div>
  );
}
