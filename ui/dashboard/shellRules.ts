/** What the dashboard shell derives from its state, and how the rail and pointer presses change it. */
import type { AuthUser, BotSnapshot, TradingSnapshot } from '../common/hostRecords';
import type { LocalProfile } from '../common/preferences';
import { stepThrough, type ShellShortcut } from './shortcuts';

export type Section = 'bots' | 'kalshi' | 'settings';

export const FIRST_BOT_ID = 'v2';

export function snapshotBots(snapshot: TradingSnapshot | null): BotSnapshot[] {
  return snapshot?.bots ?? [];
}

/** The bot with `id`, else the first bot, else none; an unknown id is not rewritten. */
export function selectedBot(bots: readonly BotSnapshot[], id: string): BotSnapshot | null {
  return bots.find((bot) => bot.id === id) ?? bots[0] ?? null;
}

/** The bot with `id` or none: the editor closes when its bot leaves the snapshot. */
export function botWithId(bots: readonly BotSnapshot[], id: string | null): BotSnapshot | null {
  return id === null ? null : (bots.find((bot) => bot.id === id) ?? null);
}

/** A viewer sees everything and changes nothing. */
export function mayControl(user: AuthUser): boolean {
  return user.role !== 'viewer';
}

export function displayUser(user: AuthUser, profile: LocalProfile): AuthUser {
  return { ...user, displayName: profile.displayName };
}

export interface MenuState {
  section: Section;
  botMenuOpen: boolean;
  editorBotId: string | null;
  profileMenuOpen: boolean;
}

/** Pressing a rail button: bots over bots toggles the bot menu; anything else shows the section and closes it. */
export function pressRail(state: MenuState, section: Section): MenuState {
  const toggle = section === 'bots' && state.section === 'bots';
  return {
    section,
    botMenuOpen: toggle ? !state.botMenuOpen : false,
    editorBotId: null,
    profileMenuOpen: false,
  };
}

export interface ShortcutState extends MenuState {
  selectedBotId: string;
  shortcutSheetOpen: boolean;
}

/**
 * A shell shortcut: B acts as the bots rail button but always opens the menu from another section;
 * [ and ] step through the bots while they are shown; Ctrl+, acts as the settings rail button.
 */
export function afterShellShortcut(state: ShortcutState, action: ShellShortcut, bots: readonly BotSnapshot[]): ShortcutState {
  switch (action.kind) {
    case 'bot-menu': {
      const next = pressRail(state, 'bots');
      return { ...state, ...next, botMenuOpen: state.section === 'bots' ? next.botMenuOpen : true };
    }
    case 'bot': {
      const current = selectedBot(bots, state.selectedBotId);
      const next = state.section === 'bots' && current !== null ? stepThrough(bots, current, action.step) : null;
      return next === null ? state : { ...state, selectedBotId: next.id };
    }
    case 'settings':
      return { ...state, ...pressRail(state, 'settings') };
    case 'shortcut-sheet':
      return { ...state, shortcutSheetOpen: true };
  }
}

/** Where a pointer press landed, as far as the menus care. */
export interface PressTarget {
  /** Inside the bot menu, on the bots rail button or on the workspace's bot name: they handle the menu themselves. */
  keepsBotMenu: boolean;
  insideProfile: boolean;
}

export function afterPointerDown(state: MenuState, target: PressTarget): MenuState {
  return {
    ...state,
    botMenuOpen: state.botMenuOpen && target.keepsBotMenu,
    profileMenuOpen: state.profileMenuOpen && target.insideProfile,
  };
}
