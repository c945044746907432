import { describe, expect, it } from 'vitest';
import type { AuthUser } from './hostRecords';
import {
  DEFAULT_PROFILE_DESCRIPTION,
  fontAdjust,
  readPeriod,
  readProfile,
  readSignalBots,
  readTextSize,
  write,
  type KeyValueStorage,
} from './preferences';

function storageWith(entries: Record<string, string>): KeyValueStorage {
  const map = new Map(Object.entries(entries));
  return { getItem: (key) => map.get(key) ?? null, setItem: (key, value) => void map.set(key, value) };
}

const refusing: KeyValueStorage = {
  getItem: () => {
    throw new Error('storage is off');
  },
  setItem: () => {
    throw new Error('storage is full');
  },
};

const ADA: AuthUser = { id: 'u-1', email: 'ada@example.com', displayName: 'Ada Lovelace', role: 'admin' };

describe('stored choices', () => {
  it.each([
    ['week', 'week'],
    ['day', 'day'],
    ['Week', 'day'],
    ['month', 'day'],
    [undefined, 'day'],
  ])('a stored period %s gives %s', (stored, period) => {
    const storage = storageWith(stored === undefined ? {} : { 'quarrow-dashboard-performance-period': stored });
    expect(readPeriod(storage)).toBe(period);
  });

  it.each([
    ['small', 'small', '0px'],
    ['medium', 'medium', '1px'],
    ['large', 'large', '2px'],
    ['LARGE', 'medium', '1px'],
    ['huge', 'medium', '1px'],
  ])('a stored text size %s gives %s, adjusting by %s', (stored, size, adjust) => {
    const textSize = readTextSize(storageWith({ 'quarrow-dashboard-text-size': stored }));
    expect(textSize).toBe(size);
    expect(fontAdjust(textSize)).toBe(adjust);
  });

  it.each([
    ['a valid profile', '{"displayName":"Countess","description":"Engines"}', 'Countess', 'Engines'],
    ['a name under two characters once trimmed', '{"displayName":" A ","description":"Engines"}', 'Ada Lovelace', 'Engines'],
    ['members of the wrong type', '{"displayName":7,"description":null}', 'Ada Lovelace', DEFAULT_PROFILE_DESCRIPTION],
    ['text that is no JSON', '{displayName', 'Ada Lovelace', DEFAULT_PROFILE_DESCRIPTION],
    ['a JSON value that is no object', '"Countess"', 'Ada Lovelace', DEFAULT_PROFILE_DESCRIPTION],
    ['an empty description', '{"displayName":"Countess","description":""}', 'Countess', ''],
  ])('a profile with %s', (_case, stored, displayName, description) => {
    expect(readProfile(storageWith({ 'quarrow-dashboard-profile-u-1': stored }), ADA)).toEqual({ displayName, description });
  });

  it("keeps each account's profile apart", () => {
    const storage = storageWith({ 'quarrow-dashboard-profile-u-2': '{"displayName":"Someone else"}' });
    expect(readProfile(storage, ADA).displayName).toBe('Ada Lovelace');
  });

  it.each([
    ['a missing key', undefined, []],
    ['an array of ids', '["v2","m1"]', ['v2', 'm1']],
    ['an array with numbers and null', '["v2",3,null,"m1"]', ['v2', 'm1']],
    ['an object', '{"v2":true}', []],
    ['a bare text', '"v2"', []],
    ['text that is no JSON', '[v2', []],
  ])('alert switches from %s', (_case, stored, bots) => {
    const storage = storageWith(stored === undefined ? {} : { 'quarrow-signals-enabled-bots': stored });
    expect(readSignalBots(storage)).toEqual(bots);
  });

  it('storage that refuses gives the defaults and takes writes silently', () => {
    expect([readPeriod(refusing), readTextSize(refusing), readSignalBots(refusing)]).toEqual(['day', 'medium', []]);
    expect(readProfile(refusing, ADA)).toEqual({ displayName: 'Ada Lovelace', description: DEFAULT_PROFILE_DESCRIPTION });
    expect(() => write(refusing, 'quarrow-dashboard-text-size', 'large')).not.toThrow();
  });
});
