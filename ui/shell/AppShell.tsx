import { AnimatePresence, domMin, LazyMotion, MotionConfig } from 'motion/react-sync';
import { useEffect, useState, useSyncExternalStore } from 'react';
import type { HostBridge } from '../common/hostBridge';
import { DashboardShell } from '../dashboard/DashboardShell';
import type { UpdateState } from '../settings/appUpdater';
import { useAppUpdater } from '../settings/useAppUpdater';
import { AppFrame } from './AppFrame';
import { ContentErrorBoundary } from './ContentErrorBoundary';
import { RestoringView } from './RestoringView';
import { createAppSession, type AppSession } from './appSession';
import type { SessionFlow, SessionFlowState } from './sessionFlow';
import { SignInForm } from './SignInForm';

/** The one view the phase shows, keyed so that a leaving view finishes its exit first. */
function contentFor(state: SessionFlowState, flow: SessionFlow, bridge: HostBridge, updater: UpdateState) {
  switch (state.phase) {
    case 'restoring':
      return <RestoringView key="restoring" text={state.restoringText} />;
    case 'login':
    case 'clearing-login':
      return (
        <SignInForm
          key="sign-in"
          animateIn={state.animateIn}
          initialError={state.formError}
          leaving={state.phase === 'clearing-login'}
          signIn={flow.signIn}
        />
      );
    case 'ready':
      return state.user === null ? null : (
        <DashboardShell key="dashboard" user={state.user} bridge={bridge} updater={updater} onSignOut={flow.signOut} />
      );
    default:
      return null;
  }
}

/**
 * The page's root: the window frame, its title bar and whichever view the session calls for. The
 * session starts with the root's first effect, unless the page started it before.
 */
export function AppShell({ bridge, session }: { bridge: HostBridge; session?: AppSession }) {
  const [{ flow, reducedMotion }] = useState(() => session ?? createAppSession(bridge));
  const state = useSyncExternalStore(flow.subscribe, flow.getState);
  // Lives as long as the root, across sign-ins and sign-outs, so that every start checks once.
  const updater = useAppUpdater(bridge);

  useEffect(() => {
    flow.start();
    return () => flow.stop();
  }, [flow]);

  return (
    <MotionConfig reducedMotion={reducedMotion ? 'always' : 'never'}>
      {/* Transitions and enter and exit animations only: no gesture, layout animation or drag code in the script. */}
      <LazyMotion features={domMin} strict>
        <AppFrame bridge={bridge} phase={state.phase} reducedMotion={reducedMotion}>
          <ContentErrorBoundary>
            <AnimatePresence mode="wait">{contentFor(state, flow, bridge, updater)}</AnimatePresence>
          </ContentErrorBoundary>
        </AppFrame>
      </LazyMotion>
    </MotionConfig>
  );
}
