import * as m from 'motion/react-m';
import { memo, useLayoutEffect, useRef, useState } from 'react';
import type { Section } from './shellRules';

interface RailItem {
  id: Section;
  label: string;
  icon: React.JSX.Element;
}

const ITEMS: readonly RailItem[] = [
  {
    id: 'bots',
    label: 'Day trading bots',
    icon: <path d="M4 15.5V11m4 4.5V6m4 9.5V9m4 6.5V3.5" strokeWidth={1.45} />,
  },
  {
    id: 'kalshi',
    label: 'Kalshi bot',
    icon: <path d="M4 15.5 8.3 11l2.7 2.6L16 7.5M12.5 7.5H16V11" strokeWidth={1.45} strokeLinejoin="round" />,
  },
  {
    id: 'settings',
    label: 'Settings',
    icon: (
      <>
        <circle cx="10" cy="10" r="2.3" strokeWidth={1.4} />
        <path
          d="M10 3.3v1.2m0 11v1.2m6.7-6.7h-1.2m-11 0H3.3m11.45-4.75-.85.85M6.1 13.9l-.85.85m9.5 0-.85-.85M6.1 6.1l-.85-.85"
          strokeWidth={1.4}
        />
      </>
    ),
  },
];

const HIGHLIGHT_SPRING = { type: 'spring', stiffness: 420, damping: 34, mass: 0.7 } as const;

/**
 * The floating navigation rail: mark, three sections with a highlight that slides to the current one, and
 * the foot label. Rendered again only when the section changes.
 */
export const Rail = memo(function Rail({ section, onPress }: { section: Section; onPress(section: Section): void }) {
  const currentButton = useRef<HTMLButtonElement>(null);
  // The current button's offset in the list, read once per section change; null before the first layout.
  const [highlightTop, setHighlightTop] = useState<number | null>(null);
  useLayoutEffect(() => {
    if (currentButton.current !== null) setHighlightTop(currentButton.current.offsetTop);
  }, [section]);

  return (
    <m.nav
      className="dashboard-rail"
      aria-label="Sections"
      initial={{ x: -76, opacity: 0 }}
      animate={{ x: 0, opacity: 1 }}
      transition={{ delay: 0.18, duration: 0.62, ease: [0.16, 1, 0.3, 1] }}
    >
      <span className="rail-mark" aria-hidden="true">
        Q
      </span>
      <div className="rail-items">
        {highlightTop !== null && (
          <m.span className="rail-active-circle" initial={{ y: highlightTop }} animate={{ y: highlightTop }} transition={HIGHLIGHT_SPRING} />
        )}
        {ITEMS.map((item) => {
          const isCurrent = item.id === section;
          return (
            <button
              key={item.id}
              ref={isCurrent ? currentButton : undefined}
              type="button"
              className={`rail-item rail-item--${item.id}${isCurrent ? ' active' : ''}`}
              aria-label={item.label}
              aria-current={isCurrent ? 'page' : undefined}
              onClick={() => onPress(item.id)}
            >
              <svg className="rail-item__icon" viewBox="0 0 20 20" fill="none" stroke="currentColor" strokeLinecap="round" aria-hidden="true">
                {item.icon}
              </svg>
              <span className="rail-tooltip" aria-hidden="true">
                {item.label}
              </span>
            </button>
          );
        })}
      </div>
      <span className="rail-foot" aria-hidden="true">
        01
      </span>
    </m.nav>
  );
});
