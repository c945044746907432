/** The dashboard's keyboard shortcuts: which key does what, and when a key press is left alone. */
import type { Timeframe } from '../common/hostRecords';
import { TIMEFRAMES } from './workspaceRules';

/** What a shortcut asks the workspace (chart tabs and view) to do. */
export type WorkspaceShortcut = { kind: 'timeframe'; timeframe: Timeframe } | { kind: 'symbol'; step: Step } | { kind: 'reset-chart' };

/** What a shortcut asks the dashboard shell to do. None of them trades or edits a bot. */
export type ShellShortcut = { kind: 'bot-menu' } | { kind: 'bot'; step: Step } | { kind: 'settings' } | { kind: 'shortcut-sheet' };

export type ShortcutAction = WorkspaceShortcut | ShellShortcut;

export type Step = -1 | 1;

export interface ShortcutKey {
  /** The `KeyboardEvent.key` it answers to; letters in lower case, matched in either case. */
  key: string;
  /** Drawn on the key cap in the sheet. */
  cap: string;
  /** Held with Ctrl; every other shortcut is a plain key. */
  ctrl?: true;
  action: ShortcutAction;
}

export interface ShortcutGroup {
  description: string;
  keys: readonly ShortcutKey[];
}

/** The shortcuts in the order the sheet lists them. */
export const SHORTCUTS: readonly ShortcutGroup[] = [
  {
    description: `Chart timeframe: ${TIMEFRAMES.map((choice) => choice.label).join(', ')}`,
    keys: TIMEFRAMES.map((choice, index) => ({
      key: String(index + 1),
      cap: String(index + 1),
      action: { kind: 'timeframe', timeframe: choice.id },
    })),
  },
  {
    description: 'Previous or next symbol',
    keys: [
      { key: 'ArrowLeft', cap: '←', action: { kind: 'symbol', step: -1 } },
      { key: 'ArrowRight', cap: '→', action: { kind: 'symbol', step: 1 } },
    ],
  },
  { description: 'Reset chart view', keys: [{ key: 'r', cap: 'R', action: { kind: 'reset-chart' } }] },
  { description: 'Bot menu', keys: [{ key: 'b', cap: 'B', action: { kind: 'bot-menu' } }] },
  {
    description: 'Previous or next bot',
    keys: [
      { key: '[', cap: '[', action: { kind: 'bot', step: -1 } },
      { key: ']', cap: ']', action: { kind: 'bot', step: 1 } },
    ],
  },
  { description: 'Settings', keys: [{ key: ',', cap: ',', ctrl: true, action: { kind: 'settings' } }] },
  { description: 'Keyboard shortcuts', keys: [{ key: '?', cap: '?', action: { kind: 'shortcut-sheet' } }] },
];

const BY_KEY = new Map(SHORTCUTS.flatMap((group) => group.keys).map((entry) => [entry.key, entry]));

/** A key press as far as the shortcuts care. Shift is not asked: it only chooses the character ("?"). */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  /** The press lands in a text field, a list box or a slider, which want the keys themselves. */
  inField: boolean;
  /** A dialog that takes the keys (the editor, the trade list, this sheet) is open. */
  dialogOpen: boolean;
}

/** The action of a key press, or none: presses in fields and dialogs, and held modifiers other than Ctrl with ",", are left alone. */
export function shortcutFor(press: KeyPress): ShortcutAction | null {
  if (press.inField || press.dialogOpen || press.altKey || press.metaKey) return null;
  const entry = BY_KEY.get(press.key.length === 1 ? press.key.toLowerCase() : press.key);
  if (entry === undefined || press.ctrlKey !== (entry.ctrl === true)) return null;
  return entry.action;
}

/** The entry `step` places before or after `current` in `items`, going round at either end; none when `items` is empty. */
export function stepThrough<T>(items: readonly T[], current: T, step: Step): T | null {
  if (items.length === 0) return null;
  const index = Math.max(items.indexOf(current), 0);
  return items[(index + step + items.length) % items.length] ?? null;
}

export function isWorkspaceShortcut(action: ShortcutAction): action is WorkspaceShortcut {
  return action.kind === 'timeframe' || action.kind === 'symbol' || action.kind === 'reset-chart';
}
