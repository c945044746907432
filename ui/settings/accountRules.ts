/** The settings view's rules for the local profile and for invitations. */
import { failureText } from '../common/failureText';
import type { AuthUser } from '../common/hostRecords';
import type { LocalProfile } from '../common/preferences';

export const USERNAME_MAX_LENGTH = 48;
export const DESCRIPTION_MAX_LENGTH = 240;
const USERNAME_MIN_LENGTH = 2;
const INVITE_FAILURE_FALLBACK = 'Could not create an invitation.';

/** The username as it is saved: trimmed, every inner run of white space one blank. */
export function normalizeUsername(text: string): string {
  return text.trim().replace(/\s+/g, ' ');
}

/** The profile to save from the two fields, or null while the username is too short to save. */
export function profileToSave(username: string, description: string): LocalProfile | null {
  const displayName = normalizeUsername(username);
  return displayName.length < USERNAME_MIN_LENGTH ? null : { displayName, description: description.trim() };
}

/** Only administrators may hand out invitations. */
export function mayInvite(user: AuthUser): boolean {
  return user.role === 'admin';
}

export function inviteFailureText(failure: unknown): string {
  return failureText(failure, INVITE_FAILURE_FALLBACK);
}
