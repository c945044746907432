import * as m from 'motion/react-m';
import { Fragment, useEffect, useRef } from 'react';
import { STANDARD_EASE } from '../styles/motion';
import { SHORTCUTS, type ShortcutKey } from './shortcuts';

/** The list of keyboard shortcuts over the dashboard; focus returns where it was when it closes. */
export function ShortcutSheet({ onClose }: { onClose(): void }) {
  const closeRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const close = closeRef.current;
    const before = close?.ownerDocument.activeElement as HTMLElement | null | undefined;
    close?.focus();
    return () => before?.focus();
  }, []);
  return (
    <m.div
      className="shortcut-sheet-backdrop"
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      transition={{ duration: 0.18 }}
      onPointerDown={(event) => event.target === event.currentTarget && onClose()}
    >
      <m.div
        className="shortcut-sheet"
        role="dialog"
        aria-modal="true"
        aria-labelledby="shortcut-sheet-title"
        initial={{ opacity: 0, y: 12, scale: 0.98 }}
        animate={{ opacity: 1, y: 0, scale: 1 }}
        exit={{ opacity: 0, y: 12, scale: 0.98 }}
        transition={{ duration: 0.24, ease: STANDARD_EASE }}
        onKeyDown={(event) => event.key === 'Escape' && onClose()}
      >
        <header className="shortcut-sheet__header">
          <div>
            <span className="shortcut-sheet__caption">Keyboard</span>
            <h2 id="shortcut-sheet-title">Shortcuts</h2>
          </div>
          <button ref={closeRef} type="button" className="dialog-close" aria-label="Close keyboard shortcuts" onClick={onClose}>
            ×
          </button>
        </header>
        <dl className="shortcut-sheet__list">
          {SHORTCUTS.map((group) => (
            <div key={group.description} className="shortcut-sheet__row">
              <dt>{group.description}</dt>
              <dd>
                {group.keys.map((entry) => (
                  <KeyCaps key={entry.key} entry={entry} />
                ))}
              </dd>
            </div>
          ))}
        </dl>
        <p className="shortcut-sheet__note">Keys wait while you type in a field or a dialog is open. Pausing and resuming stay a click.</p>
      </m.div>
    </m.div>
  );
}

function KeyCaps({ entry }: { entry: ShortcutKey }) {
  return (
    <Fragment>
      {entry.ctrl === true && <kbd>Ctrl</kbd>}
      <kbd>{entry.cap}</kbd>
    </Fragment>
  );
}
