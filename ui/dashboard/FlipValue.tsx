import { AnimatePresence, motion } from 'motion/react-sync';
import { memo } from 'react';
import { STANDARD_EASE } from '../styles/motion';

const ROLL = { duration: 0.42, ease: STANDARD_EASE };

/**
 * One line of text that rolls up and out when it changes while the new text rolls in from below. Rendered
 * again only when its text or class changes: the rolling presence measures the page on every render.
 */
export const FlipValue = memo(function FlipValue({ text, className = '' }: { text: string; className?: string }) {
  return (
    <span className={`flip-value ${className}`.trim()} aria-live="polite">
      <AnimatePresence mode="popLayout" initial>
        <motion.span
          key={text}
          className="flip-value__line"
          initial={{ opacity: 0, rotateX: -55, y: '72%' }}
          animate={{ opacity: 1, rotateX: 0, y: '0%' }}
          exit={{ opacity: 0, rotateX: 55, y: '-72%' }}
          transition={ROLL}
        >
          {text}
        </motion.span>
      </AnimatePresence>
    </span>
  );
});
