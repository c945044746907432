/** The one key listener of the dashboard: key presses to shortcut actions. */
import { shortcutFor, type ShortcutAction, type WorkspaceShortcut } from './shortcuts';

/** Where key presses arrive and how to tell that a dialog takes them; the page's window and document, or a test's. */
export interface KeyboardSource {
  target: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
  dialogOpen(): boolean;
}

/** Elements that want the keys themselves: typing, choosing in a list, moving a slider. */
const FIELDS = 'input, textarea, select, [contenteditable]:not([contenteditable="false"])';

/** A modal dialog still on screen (a leaving one is inert). */
export const OPEN_DIALOG = '[aria-modal="true"]:not([inert])';

function inField(target: EventTarget | null): boolean {
  const closest = (target as Partial<Element> | null)?.closest;
  return typeof closest === 'function' && closest.call(target as Element, FIELDS) !== null;
}

/** Calls `onShortcut` for every key press that is a shortcut, which then does nothing else; returns the removal. */
export function listenForShortcuts(source: KeyboardSource, onShortcut: (action: ShortcutAction) => void): () => void {
  const onKeyDown = (event: Event) => {
    const press = event as KeyboardEvent;
    if (press.isComposing) return;
    const action = shortcutFor({
      key: press.key,
      ctrlKey: press.ctrlKey,
      altKey: press.altKey,
      metaKey: press.metaKey,
      inField: inField(press.target),
      dialogOpen: source.dialogOpen(),
    });
    if (action === null) return;
    press.preventDefault();
    onShortcut(action);
  };
  source.target.addEventListener('keydown', onKeyDown);
  return () => source.target.removeEventListener('keydown', onKeyDown);
}

/** Hands workspace shortcuts to the workspace on show, if any. */
export class WorkspaceShortcutRelay {
  private handler: ((action: WorkspaceShortcut) => void) | null = null;

  /** Makes `handler` the receiver; returns its removal. */
  readonly attach = (handler: (action: WorkspaceShortcut) => void): (() => void) => {
    this.handler = handler;
    return () => {
      if (this.handler === handler) this.handler = null;
    };
  };

  readonly run = (action: WorkspaceShortcut): void => {
    this.handler?.(action);
  };
}
