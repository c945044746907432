/** The profile picture: which files are taken, the centred square cut from them, where it is kept; the initials shown without one. */
import { read, type KeyValueStorage } from './preferences';

/** Side of the stored picture in pixels. */
export const PICTURE_SIDE = 96;
export const MAX_PICTURE_BYTES = 10 * 1024 * 1024;
export const MAX_PICTURE_PIXELS_PER_SIDE = 8000;
export const PICTURE_UNREADABLE = 'This file could not be read as an image.';
export const PICTURE_TOO_LARGE = 'Choose an image under 10 MB and at most 8000 pixels on each side.';
const PICTURE_KEY_PREFIX = 'quarrow-dashboard-avatar-';

export function pictureKey(userId: string): string {
  return `${PICTURE_KEY_PREFIX}${userId}`;
}

/** The stored picture of `userId`: a PNG data URL, or null when there is none or the entry is not one. */
export function readPicture(storage: KeyValueStorage, userId: string): string | null {
  const stored = read(storage, pictureKey(userId));
  return stored !== null && stored.startsWith('data:image/png;base64,') ? stored : null;
}

/** Why a file of `bytes` is refused before it is opened, or null. */
export function fileRefusal(bytes: number): string | null {
  if (bytes === 0) return PICTURE_UNREADABLE;
  return bytes > MAX_PICTURE_BYTES ? PICTURE_TOO_LARGE : null;
}

/** Why an image of `width` × `height` pixels is refused before it is drawn, or null. */
export function sizeRefusal(width: number, height: number): string | null {
  if (!(width > 0 && height > 0)) return PICTURE_UNREADABLE;
  return width > MAX_PICTURE_PIXELS_PER_SIDE || height > MAX_PICTURE_PIXELS_PER_SIDE ? PICTURE_TOO_LARGE : null;
}

export interface SquareCut {
  x: number;
  y: number;
  side: number;
}

/** The largest square in the middle of the image; an odd leftover pixel goes to the right or bottom. */
export function centredSquare(width: number, height: number): SquareCut {
  const side = Math.min(width, height);
  return { x: Math.floor((width - side) / 2), y: Math.floor((height - side) / 2), side };
}

/** Up to two initials from the name's first two words; "QU" when the name is blank. */
export function initials(displayName: string): string {
  const letters = displayName
    .split(/\s+/)
    .filter((word) => word !== '')
    .slice(0, 2)
    .map((word) => (word[0] ?? '').toUpperCase())
    .join('');
  return letters === '' ? 'QU' : letters;
}
