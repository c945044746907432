import { memo, type AnimationEvent } from 'react';
import type { TradeSignal } from '../common/hostRecords';
import { useDepartures } from '../common/useDepartures';
import { signalNoticeLines, signalSideClass } from './signalRules';

const noticeKey = (notice: TradeSignal) => String(notice.id);

/**
 * The stack of signal notices at the bottom right, newest at the bottom; rendered again only when its
 * props change. Cards come and go by CSS animation (no script per frame: notices come all day); a
 * leaving card stays, inert, until its exit ends.
 */
export const SignalNotices = memo(function SignalNotices({
  notices,
  locale,
  onDismiss,
}: {
  notices: readonly TradeSignal[];
  locale: string | undefined;
  onDismiss(id: TradeSignal['id']): void;
}) {
  const [shown, departed] = useDepartures(notices, noticeKey);
  return (
    <div className="signal-stack" aria-live="assertive">
      {shown.map(({ key, item: notice, leaving }) => {
        const lines = signalNoticeLines(notice, locale);
        return (
          <div
            key={key}
            className={`signal-toast ${signalSideClass(notice.side)}${leaving ? ' signal-toast--leaving' : ''}`}
            {...(leaving ? { inert: true, 'aria-hidden': true, onAnimationEnd: (event: AnimationEvent<HTMLDivElement>) => event.target === event.currentTarget && departed(key) } : {})}
          >
            <span className="signal-toast__mark" aria-hidden="true">
              {notice.side === 'BUY' ? '↑' : '↓'}
            </span>
            <span className="signal-toast__body">
              <span className="signal-toast__line">{lines.caption}</span>
              <strong className="signal-toast__title">{lines.title}</strong>
              <span className="signal-toast__line">{lines.prices}</span>
            </span>
            <button type="button" className="signal-toast__dismiss" aria-label="Dismiss signal" onClick={() => onDismiss(notice.id)}>
              ×
            </button>
          </div>
        );
      })}
    </div>
  );
});
