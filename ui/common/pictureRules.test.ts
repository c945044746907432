import { describe, expect, it } from 'vitest';
import {
  centredSquare,
  fileRefusal,
  initials,
  MAX_PICTURE_BYTES,
  PICTURE_TOO_LARGE,
  PICTURE_UNREADABLE,
  pictureKey,
  readPicture,
  sizeRefusal,
} from './pictureRules';
import { profileKey } from './preferences';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

describe('centredSquare', () => {
  it.each([
    [400, 300, { x: 50, y: 0, side: 300 }],
    [300, 400, { x: 0, y: 50, side: 300 }],
    [96, 96, { x: 0, y: 0, side: 96 }],
    [301, 300, { x: 0, y: 0, side: 300 }],
    [303, 300, { x: 1, y: 0, side: 300 }],
    [1, 8000, { x: 0, y: 3999, side: 1 }],
    [50, 20, { x: 15, y: 0, side: 20 }],
  ])('%i × %i is cut at %j', (width, height, cut) => {
    expect(centredSquare(width, height)).toEqual(cut);
  });
});

describe('refusal', () => {
  it.each([
    [0, PICTURE_UNREADABLE],
    [1, null],
    [MAX_PICTURE_BYTES, null],
    [MAX_PICTURE_BYTES + 1, PICTURE_TOO_LARGE],
  ])('a file of %i bytes: %s', (bytes, line) => {
    expect(fileRefusal(bytes)).toBe(line);
  });

  it.each([
    [8000, 8000, null],
    [1, 1, null],
    [8001, 10, PICTURE_TOO_LARGE],
    [10, 8001, PICTURE_TOO_LARGE],
    [0, 0, PICTURE_UNREADABLE],
    [100, 0, PICTURE_UNREADABLE],
    [Number.NaN, 100, PICTURE_UNREADABLE],
  ])('%d × %d pixels: %s', (width, height, line) => {
    expect(sizeRefusal(width, height)).toBe(line);
  });
});

describe('the stored picture', () => {
  const storageOf = (entries: Record<string, string>) => ({
    getItem: (key: string) => entries[key] ?? null,
    setItem: () => undefined,
  });

  it('is kept per user, under a key of its own beside the profile', () => {
    const storage = storageOf({ [pictureKey('u-1')]: PNG });
    expect(readPicture(storage, 'u-1')).toBe(PNG);
    expect(readPicture(storage, 'u-2')).toBeNull();
    expect(pictureKey('u-1')).toMatch(/^quarrow-[a-z-]+u-1$/);
    // No user id makes the picture key of one user the profile key of another.
    expect(pictureKey('u-1').startsWith(profileKey(''))).toBe(false);
  });

  it.each([
    ['another kind of data URL', 'data:text/html;base64,PGI+'],
    ['a web address', 'https://example.com/me.png'],
    ['empty text', ''],
  ])('ignores %s', (_, stored) => {
    expect(readPicture(storageOf({ [pictureKey('u-1')]: stored }), 'u-1')).toBeNull();
  });

  it('counts storage that refuses as no picture', () => {
    const refusing = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => undefined,
    };
    expect(readPicture(refusing, 'u-1')).toBeNull();
  });
});

describe('initials', () => {
  it.each([
    ['Ada', 'A'],
    ['ada lovelace', 'AL'],
    ['  Ada   King  Lovelace ', 'AK'],
    ['', 'QU'],
    ['   ', 'QU'],
  ])('%j gives %s', (name, letters) => {
    expect(initials(name)).toBe(letters);
  });
});
