import { describe, expect, it } from 'vitest';
import { checkSignIn, tooShortNotice, type AuthMode, type SignInCheck, type SignInFields } from './signInRules';

const EMPTY: SignInFields = { displayName: '', email: '', password: '', inviteCode: '' };
const REGISTER: SignInFields = { displayName: 'Ada', email: 'ada@example.com', password: 'correct-hors', inviteCode: 'INV-7Q2' };
const incomplete: SignInCheck = { kind: 'incomplete', message: 'Complete every field to continue.' };

describe('checkSignIn', () => {
  it.each<[string, AuthMode, Partial<SignInFields>, SignInCheck]>([
    ['nothing typed', 'login', {}, incomplete],
    ['an email of white space only', 'login', { email: ' \t', password: 'pw' }, incomplete],
    ['no password', 'login', { email: 'ada@example.com' }, incomplete],
    ['values with spaces, kept as typed', 'login', { email: ' ada@example.com ', password: '  ' },
      { kind: 'ready', request: { mode: 'login', email: ' ada@example.com ', password: '  ' } }],
    ['a short password in login mode', 'login', { email: 'a@b.c', password: 'pw' }, { kind: 'ready', request: { mode: 'login', email: 'a@b.c', password: 'pw' } }],
    ['an 11-character register password, before empty fields', 'register', { password: 'correct-hor' }, { kind: 'password-too-short' }],
    ['a one-character register password', 'register', { ...REGISTER, password: 'x' }, { kind: 'password-too-short' }],
    ['an empty register password', 'register', { ...REGISTER, password: '' }, incomplete],
    ['a blank display name', 'register', { ...REGISTER, displayName: '  ' }, incomplete],
    ['a blank invitation code', 'register', { ...REGISTER, inviteCode: '\n' }, incomplete],
    ['a complete registration with 12 characters', 'register', REGISTER, { kind: 'ready', request: { mode: 'register', ...REGISTER } }],
    ['a login that leaves the register-only fields out', 'login', { ...REGISTER, password: 'pw' },
      { kind: 'ready', request: { mode: 'login', email: 'ada@example.com', password: 'pw' } }],
  ])('%s', (_case, mode, fields, expected) => {
    expect(checkSignIn(mode, { ...EMPTY, ...fields })).toEqual(expected);
  });
});

describe('tooShortNotice', () => {
  it.each([
    ['the web view\'s own words', 'Please lengthen this text to 12 characters or more.', 'Please lengthen this text to 12 characters or more.'],
    ['a fixed sentence when the web view gives none', '', 'Use at least 12 characters.'],
    ['a fixed sentence when it gives only white space', ' ', 'Use at least 12 characters.'],
  ])('%s', (_case, validationMessage, notice) => {
    expect(tooShortNotice(validationMessage)).toBe(notice);
  });
});
