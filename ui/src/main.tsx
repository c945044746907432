import { StrictMode } from 'react';
import { createHostBridge, detectHost } from '../common/hostBridge';
import { AppFrame } from '../shell/AppFrame';
import { AppShell, createAppSession } from '../shell/AppShell';
import { ViewErrorPanel } from '../shell/ViewErrorPanel';
import { mountRoot } from './mountRoot';
import '../styles/app.css';

const rootElement = document.getElementById('root');
if (rootElement === null) {
  throw new Error('The page has no #root element');
}

// Read once at start: a host that appears later does not turn a browser preview into a host page.
const bridge = createHostBridge(detectHost(window));
// Started before the first render: restoring the session asks the host at once, and the host's round
// trip runs while the page draws.
const session = createAppSession(bridge);
session.flow.start();

mountRoot(
  rootElement,
  <StrictMode>
    <AppShell bridge={bridge} session={session} />
  </StrictMode>,
  <AppFrame bridge={bridge} phase={null} reducedMotion>
    <ViewErrorPanel onReload={() => window.location.reload()} />
  </AppFrame>,
);
