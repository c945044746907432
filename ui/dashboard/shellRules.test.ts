import { describe, expect, it } from 'vitest';
import { bot } from '../common/testing/fixtures';
import {
  afterPointerDown,
  afterShellShortcut,
  botWithId,
  pressRail,
  selectedBot,
  type MenuState,
  type Section,
  type ShortcutState,
} from './shellRules';
import type { ShellShortcut } from './shortcuts';

describe('which bot is shown', () => {
  it.each([
    ['v2 when present, even when not first', ['m1', 'v2'], 'v2', 'v2'],
    ['the first bot without a v2', ['m1', 'm2'], 'v2', 'm1'],
    ['the chosen bot', ['m1', 'v2', 'm2'], 'm2', 'm2'],
    ['the first bot for an id that left', ['m1', 'v2'], 'gone', 'm1'],
  ])('%s', (_case, ids, wanted, shown) => {
    expect(selectedBot(ids.map((id) => bot(id)), wanted)?.id).toBe(shown);
  });

  it('shows nothing without bots, and the editor closes when its bot leaves', () => {
    expect(selectedBot([], 'v2')).toBeNull();
    expect(botWithId([bot('m1')], 'v2')).toBeNull();
    expect(botWithId([bot('m1')], null)).toBeNull();
    expect(botWithId([bot('m1')], 'm1')?.id).toBe('m1');
  });
});

const CLOSED: MenuState = { section: 'bots', botMenuOpen: false, editorBotId: null, profileMenuOpen: false };

describe('the rail', () => {
  it('bots over bots opens and closes the bot menu; settings closes it', () => {
    const presses: Section[] = ['bots', 'bots', 'bots', 'settings'];
    const seen: boolean[] = [];
    presses.reduce((state, section) => {
      const next = pressRail(state, section);
      seen.push(next.botMenuOpen);
      return next;
    }, CLOSED);
    expect(seen).toEqual([true, false, true, false]);
  });

  it.each<[Section, Section, Section]>([
    ['settings', 'bots', 'bots'],
    ['bots', 'kalshi', 'kalshi'],
    ['kalshi', 'settings', 'settings'],
  ])('from %s, pressing %s shows %s with the bot menu closed', (from, pressed, shown) => {
    expect(pressRail({ ...CLOSED, section: from, botMenuOpen: true }, pressed)).toMatchObject({ section: shown, botMenuOpen: false });
  });

  it('every press closes the editor and the profile menu', () => {
    const open: MenuState = { section: 'bots', botMenuOpen: false, editorBotId: 'v2', profileMenuOpen: true };
    expect(pressRail(open, 'bots')).toMatchObject({ editorBotId: null, profileMenuOpen: false });
  });
});

describe('a shell shortcut', () => {
  const bots = ['m1', 'v2', 'm3'].map((id) => bot(id));
  const AT_V2: ShortcutState = { ...CLOSED, selectedBotId: 'v2', shortcutSheetOpen: false };

  it.each<[string, Partial<ShortcutState>, ShellShortcut, Partial<ShortcutState>]>([
    ['B opens the bot menu over the workspace', {}, { kind: 'bot-menu' }, { section: 'bots', botMenuOpen: true }],
    ['B closes an open bot menu', { botMenuOpen: true }, { kind: 'bot-menu' }, { botMenuOpen: false }],
    ['B from the settings shows the bots with the menu open', { section: 'settings' }, { kind: 'bot-menu' }, { section: 'bots', botMenuOpen: true }],
    ['B closes the profile menu as the rail does', { profileMenuOpen: true }, { kind: 'bot-menu' }, { profileMenuOpen: false }],
    [']', {}, { kind: 'bot', step: 1 }, { selectedBotId: 'm3' }],
    ['] after the last bot', { selectedBotId: 'm3' }, { kind: 'bot', step: 1 }, { selectedBotId: 'm1' }],
    ['[ before the first bot', { selectedBotId: 'm1' }, { kind: 'bot', step: -1 }, { selectedBotId: 'm3' }],
    ['[ from an id that left steps from the bot shown (the first)', { selectedBotId: 'gone' }, { kind: 'bot', step: -1 }, { selectedBotId: 'm3' }],
    ['] keeps the bot menu as it is', { botMenuOpen: true }, { kind: 'bot', step: 1 }, { selectedBotId: 'm3', botMenuOpen: true }],
    ['] in the settings changes nothing', { section: 'settings' }, { kind: 'bot', step: 1 }, { section: 'settings', selectedBotId: 'v2' }],
    ['Ctrl+, shows the settings and closes the menus', { botMenuOpen: true, profileMenuOpen: true }, { kind: 'settings' }, { section: 'settings', botMenuOpen: false, profileMenuOpen: false }],
    ['? opens the sheet', {}, { kind: 'shortcut-sheet' }, { shortcutSheetOpen: true, section: 'bots' }],
  ])('%s', (_name, from, action, expected) => {
    expect(afterShellShortcut({ ...AT_V2, ...from }, action, bots)).toMatchObject(expected);
  });

  it('[ and ] without bots leave the state as it is', () => {
    expect(afterShellShortcut(AT_V2, { kind: 'bot', step: 1 }, [])).toBe(AT_V2);
  });
});

describe('a pointer press', () => {
  const bothOpen: MenuState = { ...CLOSED, botMenuOpen: true, profileMenuOpen: true };
  it.each([
    ['anywhere else closes both', { keepsBotMenu: false, insideProfile: false }, false, false],
    ['in the bot menu or on its toggles keeps it', { keepsBotMenu: true, insideProfile: false }, true, false],
    ['in the profile menu keeps it', { keepsBotMenu: false, insideProfile: true }, false, true],
  ])('%s', (_case, target, botMenuOpen, profileMenuOpen) => {
    expect(afterPointerDown(bothOpen, target)).toMatchObject({ botMenuOpen, profileMenuOpen });
  });

  it('never opens a closed menu', () => {
    expect(afterPointerDown(CLOSED, { keepsBotMenu: true, insideProfile: true })).toEqual(CLOSED);
  });
});
