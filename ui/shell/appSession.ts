import type { HostBridge } from '../common/hostBridge';
import { SessionFlow } from './sessionFlow';

/** The session of the page's life, and whether it moves (the system preference, read once). */
export interface AppSession {
  flow: SessionFlow;
  reducedMotion: boolean;
}

/** The page's session, not yet started. */
export function createAppSession(bridge: HostBridge): AppSession {
  const reducedMotion = window.matchMedia('(prefers-reduced-motion)').matches;
  return { flow: new SessionFlow({ bridge, reducedMotion }), reducedMotion };
}
