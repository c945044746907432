import type { BotSnapshot } from '../common/hostRecords';
import { dailyLimitGauge } from './dailyLimits';

function percent(share: number): string {
  return `${share * 100}%`;
}

/** A slim track from the daily loss limit to the daily win limit with the day's P&L on it; nothing without both limits. */
export function DailyLimitGauge({ bot }: { bot: BotSnapshot }) {
  const gauge = dailyLimitGauge(bot);
  if (gauge === null) return null;
  const fillFrom = Math.min(gauge.zeroAt, gauge.valueAt);
  return (
    <div
      className={`limit-gauge limit-gauge--${gauge.tone}`}
      role="meter"
      aria-label="Daily limits"
      aria-valuemin={gauge.min}
      aria-valuemax={gauge.max}
      aria-valuenow={gauge.value}
      aria-valuetext={gauge.valueText}
      // Focusable so that the room on each side shows for the keyboard as it does on hover.
      tabIndex={0}
    >
      <span className="limit-gauge__caption" aria-hidden="true">
        Daily limits
      </span>
      <span className="limit-gauge__track" aria-hidden="true">
        <span className="limit-gauge__fill" style={{ left: percent(fillFrom), width: percent(Math.abs(gauge.valueAt - gauge.zeroAt)) }} />
        <span className="limit-gauge__zero" style={{ left: percent(gauge.zeroAt) }} />
        <span className="limit-gauge__marker" style={{ left: percent(gauge.valueAt) }} />
      </span>
      <span className="limit-gauge__tooltip" aria-hidden="true">
        {gauge.lossRoom} · {gauge.winRoom}
      </span>
    </div>
  );
}
