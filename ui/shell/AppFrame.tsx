import type { CSSProperties, ReactNode } from 'react';
import type { HostBridge } from '../common/hostBridge';
import { easeCustomProperties } from '../styles/motion';
import { frameLook, type AppPhase } from './appPhase';
import { TitleBar } from './TitleBar';
import { WindowControls } from './WindowControls';
import { SIGN_IN_SIZE } from './windowGeometry';

// What the style sheet reads from the page's own constants.
const ROOT_CUSTOM_PROPERTIES = {
  ...easeCustomProperties(),
  '--sign-in-width': `${SIGN_IN_SIZE.width}px`,
  '--sign-in-height': `${SIGN_IN_SIZE.height}px`,
} as CSSProperties;

export interface AppFrameProps {
  bridge: HostBridge;
  /** The root's phase; none when the root has failed and only the frame is left. */
  phase: AppPhase | null;
  reducedMotion: boolean;
  children: ReactNode;
}

/** The window's frame: its surface, title bar and window buttons around the content area. */
export function AppFrame({ bridge, phase, reducedMotion, children }: AppFrameProps) {
  return (
    <main
      className={`app-root ${bridge.isInsideHost ? 'native-app' : 'browser-preview'}`}
      data-motion={reducedMotion ? 'reduced' : 'full'}
      style={ROOT_CUSTOM_PROPERTIES}
    >
      <div className={phase === null ? 'app-frame' : `app-frame app-frame--${phase}`} {...(phase === null ? {} : frameLook(phase))}>
        <div className="app-surface glass-card" aria-hidden="true" />
        <TitleBar />
        <WindowControls bridge={bridge} />
        <div className="app-content">{children}</div>
      </div>
    </main>
  );
}
