import { memo, useState } from 'react';

interface Lines {
  text: string;
  /** The text before the last change, while it rolls out. */
  leaving: string | null;
}

/**
 * One line of text that rolls up and out when it changes while the new text rolls in from below.
 * The roll is a CSS animation, so no script runs while it plays; rendered again only when its text
 * or class changes.
 */
export const FlipValue = memo(function FlipValue({ text, className = '' }: { text: string; className?: string }) {
  const [lines, setLines] = useState<Lines>({ text, leaving: null });
  let shown = lines;
  if (lines.text !== text) {
    shown = { text, leaving: lines.text };
    setLines(shown);
  }
  const { leaving } = shown;
  return (
    <span className={`flip-value ${className}`.trim()} aria-live="polite">
      {leaving !== null && (
        <span
          key={`leaving:${leaving}`}
          className="flip-value__line flip-value__line--leaving"
          aria-hidden="true"
          onAnimationEnd={() => setLines((now) => (now.leaving === leaving ? { ...now, leaving: null } : now))}
        >
          {leaving}
        </span>
      )}
      <span key={shown.text} className="flip-value__line flip-value__line--entering">
        {shown.text}
      </span>
    </span>
  );
});
