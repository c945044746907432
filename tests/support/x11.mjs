// Window geometry as the X server sees it, read with xwininfo (independent of the app's own code).

import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

/** `{ x, y, width, height, viewable }` of the top-level window named `name`, or null if there is none. */
export async function windowGeometry(display, name) {
  let stdout;
  try {
    ({ stdout } = await run('xwininfo', ['-display', display, '-name', name]));
  } catch (error) {
    if (/No window with name/.test(error.stderr ?? '')) return null;
    throw error;
  }
  const field = (label) => {
    const match = stdout.match(new RegExp(`${label}:\\s+(-?\\d+)`));
    if (!match) throw new Error(`xwininfo printed no "${label}":\n${stdout}`);
    return Number(match[1]);
  };
  return {
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
    viewable: /Map State:\s+IsViewable/.test(stdout),
  };
}

/** Minimum and maximum size from the window's WM_NORMAL_HINTS (`null` where the hint is not set). */
export async function sizeHints(display, name) {
  const { stdout } = await run('xprop', ['-display', display, '-name', name, 'WM_NORMAL_HINTS']);
  const hint = (label) => {
    const match = stdout.match(new RegExp(`${label}: (\\d+) by (\\d+)`));
    return match ? { width: Number(match[1]), height: Number(match[2]) } : null;
  };
  return { minimum: hint('minimum size'), maximum: hint('maximum size') };
}

/** The window's WM_CLASS as `{ instance, className }` and the sizes of its _NET_WM_ICON images, as "<w>x<h>". */
export async function windowIdentity(display, name) {
  const { stdout } = await run('xprop', ['-display', display, '-name', name, 'WM_CLASS', '_NET_WM_ICON']);
  const wmClass = stdout.match(/^WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"/m);
  if (!wmClass) throw new Error(`xprop printed no WM_CLASS:\n${stdout.slice(0, 500)}`);
  const iconSizes = [...stdout.matchAll(/Icon \((\d+) x (\d+)\):/g)].map(([, width, height]) => `${width}x${height}`);
  return { instance: wmClass[1], className: wmClass[2], iconSizes };
}
