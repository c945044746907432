import { useState } from 'react';
import { FlipValue } from '../common/FlipValue';
import type { BotSnapshot } from '../common/hostRecords';
import type { KeyValueStorage } from '../common/preferences';
import { readSummaryPeriod, SUMMARY_PERIODS, summarize, summaryFigures, writeSummaryPeriod, type SummaryFigure } from './summaryRules';

export interface PerformanceSummaryProps {
  bots: readonly BotSnapshot[];
  storage: KeyValueStorage;
}

/** Profit, win rate and the best and worst bot over all bots, for a period kept on the device. */
export function PerformanceSummary({ bots, storage }: PerformanceSummaryProps) {
  const [period, setPeriod] = useState(() => readSummaryPeriod(storage));
  const figures = summaryFigures(summarize(bots, period));
  const caption = SUMMARY_PERIODS.find((choice) => choice.period === period)?.caption;

  const choose = (next: typeof period) => {
    writeSummaryPeriod(storage, next);
    setPeriod(next);
  };

  return (
    <section className="portfolio-overview dashboard-panel" aria-labelledby="portfolio-overview-title">
      <header className="portfolio-overview__header">
        <div>
          <h2 id="portfolio-overview-title" className="portfolio-overview__title">
            Bot performance
          </h2>
          <span className="portfolio-overview__caption">{caption}</span>
        </div>
        <div className="segmented settings-segmented" role="radiogroup" aria-label="Cumulative performance period">
          {SUMMARY_PERIODS.map((choice) => (
            <button
              key={choice.period}
              type="button"
              role="radio"
              aria-checked={period === choice.period}
              className={period === choice.period ? 'active' : ''}
              onClick={() => choose(choice.period)}
            >
              {choice.label}
            </button>
          ))}
        </div>
      </header>
      <dl className="portfolio-overview__figures">
        <Figure caption="Cumulative P&L" figure={figures.profit} rolling />
        <Figure caption="Combined win rate" figure={figures.winRate} rolling />
        <Figure caption="Best bot" figure={figures.best} name />
        <Figure caption="Worst bot" figure={figures.worst} name />
      </dl>
    </section>
  );
}

interface FigureProps {
  caption: string;
  figure: SummaryFigure;
  /** Shown through the rolling number display. */
  rolling?: boolean;
  /** A bot's name, set smaller than a figure. */
  name?: boolean;
}

function Figure({ caption, figure, rolling = false, name = false }: FigureProps) {
  const valueClass = `portfolio-figure__value${name ? ' portfolio-figure__value--name' : ''} ${figure.valueClass}`.trim();
  return (
    <div className="portfolio-figure">
      <dt className="portfolio-figure__caption">{caption}</dt>
      <dd className={valueClass}>{rolling ? <FlipValue text={figure.value} /> : figure.value}</dd>
      <dd className={`portfolio-figure__note ${figure.noteClass}`.trim()}>{figure.note}</dd>
    </div>
  );
}
