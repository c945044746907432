// The desktop every benchmark runs its windows in: a private Xvfb of one fixed size, a private D-Bus
// session and a fresh home, whose GTK settings stop the text caret from blinking (so that a window
// that holds still on screen has finished drawing). Its `stop` ends every process the benchmark
// started (tests/support/processes.mjs) and removes the home.

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDbusSession } from '../tests/support/dbus_session.mjs';
import { stopEverything } from '../tests/support/processes.mjs';
import { startXvfb } from '../tests/support/xvfb.mjs';

/** The screen; the signed-in window fills it (without a window manager the work area is the screen). */
export const SCREEN = { width: 1440, height: 900 };

/**
 * Environment for the programs under test: `{ env, display, home, framebufferFolder, stop() }`.
 * With `framebuffer`, the X server keeps its screen in `framebufferFolder` (tests/support/xvfb.mjs).
 */
export async function startBenchDesktop({ withBus = true, framebuffer = false } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'quarrow-bench-'));
  try {
    mkdirSync(join(home, 'config', 'gtk-3.0'), { recursive: true });
    writeFileSync(join(home, 'config', 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-cursor-blink=false\n');
    const framebufferFolder = framebuffer ? join(home, 'framebuffer') : undefined;
    if (framebufferFolder) mkdirSync(framebufferFolder);
    const xvfb = await startXvfb({ ...SCREEN, framebufferFolder });
    const env = {
      PATH: process.env.PATH,
      HOME: home,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      DISPLAY: xvfb.display,
      GDK_BACKEND: 'x11',
      GDK_SCALE: '1',
    };
    if (withBus) env.DBUS_SESSION_BUS_ADDRESS = (await startDbusSession()).address;
    return {
      env,
      display: xvfb.display,
      home,
      framebufferFolder,
      async stop() {
        await stopEverything();
        rmSync(home, { recursive: true, force: true });
      },
    };
  } catch (error) {
    await stopEverything();
    rmSync(home, { recursive: true, force: true });
    throw error;
  }
}
