import { useState, type ReactNode } from 'react';
import type { HostBridge, HostWindow } from '../common/hostBridge';
import { windowControlStyle } from './windowControlStyle';

type WindowAction = 'close' | 'minimize' | 'maximize';

const ACTIONS: Record<WindowAction, { label: string; run: (hostWindow: HostWindow) => Promise<unknown> }> = {
  close: { label: 'Close window', run: (hostWindow) => hostWindow.close() },
  minimize: { label: 'Minimize window', run: (hostWindow) => hostWindow.minimize() },
  maximize: { label: 'Maximize window', run: (hostWindow) => hostWindow.toggleMaximize() },
};

const WINDOWS_ICONS: Record<WindowAction, ReactNode> = {
  minimize: <path d="M2.5 8.5h7" />,
  maximize: <rect x="2.5" y="2.5" width="7" height="7" />,
  close: <path d="M3 3l6 6M9 3l-6 6" />,
};

const MAC_GLYPHS: Record<WindowAction, string> = { close: '×', minimize: '−', maximize: '+' };

const ORDER: Record<'mac' | 'windows', WindowAction[]> = {
  mac: ['close', 'minimize', 'maximize'],
  windows: ['minimize', 'maximize', 'close'],
};

/** Close, minimize and maximize for the frameless window, in the platform's style. */
export function WindowControls({ bridge }: { bridge: HostBridge }) {
  // Chosen once for the page.
  const [controlStyle] = useState(() => windowControlStyle(navigator));

  function runAction(action: WindowAction): void {
    // In browser preview the buttons are inert; a refused window call has nothing to show.
    if (bridge.isInsideHost) {
      ACTIONS[action].run(bridge.window).catch(() => undefined);
    }
  }

  return (
    <div
      className={`window-controls window-controls--${controlStyle}`}
      role="group"
      aria-label="Window controls"
    >
      {ORDER[controlStyle].map((action) => (
        <button
          key={action}
          type="button"
          className={`window-controls__button window-controls__button--${action}`}
          aria-label={ACTIONS[action].label}
          onClick={() => runAction(action)}
        >
          {controlStyle === 'mac' ? (
            <span className="window-controls__glyph" aria-hidden="true">
              {MAC_GLYPHS[action]}
            </span>
          ) : (
            <svg className="window-controls__icon" viewBox="0 0 12 12" width="10" height="10" aria-hidden="true">
              {WINDOWS_ICONS[action]}
            </svg>
          )}
        </button>
      ))}
    </div>
  );
}
