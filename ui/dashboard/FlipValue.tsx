import * as m from 'motion/react-m';
import { AnimatePresence, useIsPresent } from 'motion/react-sync';
import { memo } from 'react';
import { STANDARD_EASE } from '../styles/motion';

const ROLL = { duration: 0.42, ease: STANDARD_EASE };

/**
 * One line of text that rolls up and out when it changes while the new text rolls in from below. Rendered
 * again only when its text or class changes.
 */
export const FlipValue = memo(function FlipValue({ text, className = '' }: { text: string; className?: string }) {
  return (
    <span className={`flip-value ${className}`.trim()} aria-live="polite">
      <AnimatePresence initial>
        <FlipLine key={text} text={text} />
      </AnimatePresence>
    </span>
  );
});

/** A leaving line is taken out of the layout by its class, so that nothing measures the page. */
function FlipLine({ text }: { text: string }) {
  const present = useIsPresent();
  return (
    <m.span
      className={present ? 'flip-value__line' : 'flip-value__line flip-value__line--leaving'}
      initial={{ opacity: 0, rotateX: -55, y: '72%' }}
      animate={{ opacity: 1, rotateX: 0, y: '0%' }}
      exit={{ opacity: 0, rotateX: 55, y: '-72%' }}
      transition={ROLL}
    >
      {text}
    </m.span>
  );
}
