import { describe, expect, it } from 'vitest';
import type { AuthUser } from '../common/hostRecords';
import { inviteFailureText, mayInvite, profileToSave } from './accountRules';

describe('saving the profile', () => {
  it.each<[string, string, string, { displayName: string; description: string } | null]>([
    ['a plain name', 'Ada Lovelace', 'Builds engines.', { displayName: 'Ada Lovelace', description: 'Builds engines.' }],
    ['doubled inner blanks', '  Ada   Lovelace ', '  Builds engines.\n', { displayName: 'Ada Lovelace', description: 'Builds engines.' }],
    ['tabs and line breaks inside', 'Ada\t\nLovelace', '', { displayName: 'Ada Lovelace', description: '' }],
    ['inner blanks of the description kept', 'Ada', ' Two  spaces ', { displayName: 'Ada', description: 'Two  spaces' }],
    ['two letters', 'Al', '', { displayName: 'Al', description: '' }],
    ['one letter in blanks', '   A   ', 'Text', null],
    ['only blanks', '     ', 'Text', null],
    ['nothing', '', '', null],
  ])('%s', (_case, username, description, saved) => {
    expect(profileToSave(username, description)).toEqual(saved);
  });
});

describe('friend access', () => {
  const user = (role: string): AuthUser => ({ id: 'u-1', email: 'ada@example.com', displayName: 'Ada', role });

  it.each([
    ['admin', true],
    ['trader', false],
    ['viewer', false],
    ['Admin', false],
    ['', false],
  ])('a user whose role is "%s" may invite: %s', (role, allowed) => {
    expect(mayInvite(user(role))).toBe(allowed);
  });

  it.each<[string, unknown, string]>([
    ['the host text', 'Only administrators can invite', 'Only administrators can invite'],
    ['an error of the page', new Error('The desktop host is not available'), 'The desktop host is not available'],
    ['blank text', '  ', 'Could not create an invitation.'],
    ['no text', { status: 403 }, 'Could not create an invitation.'],
  ])('a failure shows %s', (_case, failure, text) => {
    expect(inviteFailureText(failure)).toBe(text);
  });
});
