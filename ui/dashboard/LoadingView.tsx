import * as m from 'motion/react-m';

const BAR_HEIGHTS = [28, 46, 35, 62, 74, 51, 66, 39, 57];
const STATS: readonly [string, string][] = [
  ['Today’s P&L', 'US session'],
  ['Equity', 'Paper account'],
  ['Win rate', 'Closed trades'],
  ['Max drawdown', 'Session peak'],
];

function Block({ width, height, className = '' }: { width: number | string; height: number; className?: string }) {
  return <span className={`skeleton-block ${className}`.trim()} style={{ width, height }} />;
}

/** The workspace's layout with shimmering placeholders while no bot is known, and the error card over it. */
export function LoadingView({ error, onRetry }: { error: string | null; onRetry(): void }) {
  return (
    <m.div
      className="dashboard-skeleton"
      role="region"
      aria-label="Loading trading dashboard"
      aria-busy="true"
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      transition={{ duration: 0.3 }}
    >
      <div className="bot-status-bar dashboard-panel" aria-hidden="true">
        <Block width={172} height={11} />
        <div className="bot-status-bar__actions">
          <Block width={78} height={30} className="skeleton-block--pill" />
          <Block width={52} height={22} />
          <Block width={88} height={32} className="skeleton-block--pill" />
        </div>
      </div>
      <div className="stats-strip dashboard-panel" aria-hidden="true">
        {STATS.map(([caption, note]) => (
          <div key={caption} className="stats-strip__cell">
            <span className="stats-strip__caption">{caption}</span>
            <Block width={94} height={17} />
            <span className="stats-strip__note">{note}</span>
          </div>
        ))}
      </div>
      <div className="trading-workspace" aria-hidden="true">
        <div className="chart-panel dashboard-panel">
          <div className="chart-panel__heading">
            <Block width={126} height={9} />
            <Block width={76} height={26} className="skeleton-block--pill" />
          </div>
          <div className="skeleton-chart">
            {BAR_HEIGHTS.map((height, index) => (
              <span key={index} className="skeleton-chart__bar" style={{ height: `${height}%` }} />
            ))}
          </div>
          <div className="chart-footer">
            <Block width={92} height={7} />
          </div>
        </div>
        <div className="trades-panel dashboard-panel">
          <div className="trades-panel__heading">
            <h2>Recent trades</h2>
            <span>US session</span>
          </div>
          <div className="trade-columns">
            <span>Market</span>
            <span>Side</span>
            <span>Price</span>
            <span>P&amp;L</span>
          </div>
          <div className="skeleton-rows">
            {[0, 1, 2, 3, 4].map((row) => (
              <Block key={row} width={row % 2 === 1 ? '84%' : '100%'} height={9} />
            ))}
          </div>
        </div>
      </div>
      {error !== null && (
        <div className="skeleton-error" role="alert">
          <p className="skeleton-error__title">Could not reach the trading server</p>
          <p className="skeleton-error__text">{error}</p>
          <button type="button" className="skeleton-error__retry" onClick={onRetry}>
            Try again
          </button>
        </div>
      )}
    </m.div>
  );
}
