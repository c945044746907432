import { Fragment } from 'react';
import { SHORTCUTS, type ShortcutKey } from './shortcuts';
import { ModalDialog } from './ModalDialog';

/** The list of keyboard shortcuts over the dashboard. */
export function ShortcutSheet({ onClose }: { onClose(): void }) {
  return (
    <ModalDialog className="shortcut-sheet" titleId="shortcut-sheet-title" onClose={onClose}>
      <header className="shortcut-sheet__header">
        <div>
          <span className="shortcut-sheet__caption">Keyboard</span>
          <h2 id="shortcut-sheet-title">Shortcuts</h2>
        </div>
        <button type="button" className="dialog-close" aria-label="Close keyboard shortcuts" data-autofocus onClick={onClose}>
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
    </ModalDialog>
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
