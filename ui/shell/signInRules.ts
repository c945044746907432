/** What the sign-in form checks before it asks the host, without any effect of its own. */

export type AuthMode = 'login' | 'register';

export const DISPLAY_NAME_MAX_LENGTH = 48;
export const PASSWORD_MAX_LENGTH = 128;
export const REGISTER_PASSWORD_MIN_LENGTH = 12;

export const INCOMPLETE_MESSAGE = 'Complete every field to continue.';
/** Stands in for the web view's own words when it gives none for a too-short password. */
const TOO_SHORT_FALLBACK = `Use at least ${REGISTER_PASSWORD_MIN_LENGTH} characters.`;

export interface SignInFields {
  displayName: string;
  email: string;
  password: string;
  inviteCode: string;
}

/** A sign-in or a registration, with every value exactly as typed. */
export type SignInRequest =
  | { mode: 'login'; email: string; password: string }
  | { mode: 'register'; displayName: string; email: string; password: string; inviteCode: string };

export type SignInCheck =
  | { kind: 'password-too-short' }
  | { kind: 'incomplete'; message: string }
  | { kind: 'ready'; request: SignInRequest };

function isBlank(value: string): boolean {
  return value.trim() === '';
}

/**
 * In order: a non-empty register password under the minimum stops at the field; a blank email, an
 * empty password or (registering) a blank name or code asks for every field; otherwise the request.
 * Blank means empty or white space only; the values themselves are never trimmed.
 */
export function checkSignIn(mode: AuthMode, { displayName, email, password, inviteCode }: SignInFields): SignInCheck {
  const registering = mode === 'register';
  if (registering && password.length > 0 && password.length < REGISTER_PASSWORD_MIN_LENGTH) {
    return { kind: 'password-too-short' };
  }
  if (isBlank(email) || password === '' || (registering && (isBlank(displayName) || isBlank(inviteCode)))) {
    return { kind: 'incomplete', message: INCOMPLETE_MESSAGE };
  }
  return {
    kind: 'ready',
    request: registering ? { mode, displayName, email, password, inviteCode } : { mode, email, password },
  };
}

/** The too-short notice: the web view's validation message of the field, or a fixed one when it gives none. */
export function tooShortNotice(validationMessage: string): string {
  return isBlank(validationMessage) ? TOO_SHORT_FALLBACK : validationMessage;
}
