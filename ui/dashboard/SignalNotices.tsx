import * as m from 'motion/react-m';
import { AnimatePresence } from 'motion/react-sync';
import type { TradeSignal } from '../common/hostRecords';
import { memo } from 'react';
import { STANDARD_EASE } from '../styles/motion';
import { signalNoticeLines, signalSideClass } from './signalRules';

const CARD_TRANSITION = { duration: 0.25, ease: STANDARD_EASE };

/** The stack of signal notices at the bottom right, newest at the bottom; rendered again only when its props change. */
export const SignalNotices = memo(function SignalNotices({
  notices,
  locale,
  onDismiss,
}: {
  notices: readonly TradeSignal[];
  locale: string | undefined;
  onDismiss(id: TradeSignal['id']): void;
}) {
  return (
    <div className="signal-stack" aria-live="assertive">
      <AnimatePresence initial={false}>
        {notices.map((notice) => {
          const lines = signalNoticeLines(notice, locale);
          return (
            <m.div
              key={String(notice.id)}
              className={`signal-toast ${signalSideClass(notice.side)}`}
              initial={{ opacity: 0, y: 18, scale: 0.97 }}
              animate={{ opacity: 1, y: 0, scale: 1 }}
              exit={{ opacity: 0, y: 10, scale: 0.98 }}
              transition={CARD_TRANSITION}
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
            </m.div>
          );
        })}
      </AnimatePresence>
    </div>
  );
});
