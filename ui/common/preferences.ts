/** The user's choices kept in the web view's local storage; reading never fails. */
import type { AuthUser } from './hostRecords';

export type Period = 'day' | 'week';
export type TextSize = 'small' | 'medium' | 'large';

export interface LocalProfile {
  displayName: string;
  description: string;
}

/** The part of local storage the views use. */
export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** The views' storage, which also removes entries (the profile picture). */
export type DashboardStorage = KeyValueStorage & Pick<Storage, 'removeItem'>;

export const PERIOD_KEY = 'quarrow-dashboard-performance-period';
export const TEXT_SIZE_KEY = 'quarrow-dashboard-text-size';
export const SIGNAL_BOTS_KEY = 'quarrow-signals-enabled-bots';
const PROFILE_KEY_PREFIX = 'quarrow-dashboard-profile-';
export const DEFAULT_PROFILE_DESCRIPTION = 'Building automated trading systems.';

const FONT_ADJUST: Record<TextSize, string> = { small: '0px', medium: '1px', large: '2px' };

/** The stored text of `key`, or null when there is none or storage refuses. */
export function read(storage: KeyValueStorage, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

/** Writes `value`; storage that refuses (full, or switched off) keeps the choice for this run only. */
export function write(storage: KeyValueStorage, key: string, value: string): void {
  try {
    storage.setItem(key, value);
  } catch {
    // The state already holds the choice; nothing else depends on the stored copy.
  }
}

function readJson(storage: KeyValueStorage, key: string): unknown {
  const text = read(storage, key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export function readPeriod(storage: KeyValueStorage): Period {
  return read(storage, PERIOD_KEY) === 'week' ? 'week' : 'day';
}

export function readTextSize(storage: KeyValueStorage): TextSize {
  const stored = read(storage, TEXT_SIZE_KEY);
  return stored === 'small' || stored === 'large' ? stored : 'medium';
}

/** The value of `--dashboard-font-adjust`: every text size is its base size plus this. */
export function fontAdjust(size: TextSize): string {
  return FONT_ADJUST[size];
}

export function profileKey(userId: string): string {
  return `${PROFILE_KEY_PREFIX}${userId}`;
}

/** The stored profile of `user`, member by member over the account's own name and the default description. */
export function readProfile(storage: KeyValueStorage, user: AuthUser): LocalProfile {
  const stored = readJson(storage, profileKey(user.id));
  const members = typeof stored === 'object' && stored !== null ? (stored as Record<string, unknown>) : {};
  const { displayName, description } = members;
  return {
    displayName: typeof displayName === 'string' && displayName.trim().length >= 2 ? displayName : user.displayName,
    description: typeof description === 'string' ? description : DEFAULT_PROFILE_DESCRIPTION,
  };
}

/** The bots whose trade alerts are on, in the order they were switched on; only text entries count. */
export function readSignalBots(storage: KeyValueStorage): string[] {
  const stored = readJson(storage, SIGNAL_BOTS_KEY);
  return Array.isArray(stored) ? stored.filter((entry): entry is string => typeof entry === 'string') : [];
}
