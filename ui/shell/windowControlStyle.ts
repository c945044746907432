export type WindowControlStyle = 'mac' | 'windows';

/**
 * Mac-style buttons when the platform name (or, when that is empty, the user-agent text) contains
 * "Mac", "iPhone" or "iPad"; Windows-style otherwise.
 */
export function windowControlStyle({ platform, userAgent }: Pick<Navigator, 'platform' | 'userAgent'>): WindowControlStyle {
  return /Mac|iPhone|iPad/.test(platform || userAgent) ? 'mac' : 'windows';
}
