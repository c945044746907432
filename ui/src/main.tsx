import { StrictMode } from 'react';
import { createHostBridge, detectHost } from '../common/hostBridge';
import { AppFrame } from '../shell/AppFrame';
import { AppShell } from '../shell/AppShell';
import { ViewErrorPanel } from '../shell/ViewErrorPanel';
import { mountRoot } from './mountRoot';
import '../styles/app.css';

const rootElement = document.getElementById('root');
if (rootElement === null) {
  throw new Error('The page has no #root element');
}

// Read once at start: a host that appears later does not turn a browser preview into a host page.
const bridge = createHostBridge(detectHost(window));

mountRoot(
  rootElement,
  <StrictMode>
    <AppShell bridge={bridge} />
  </StrictMode>,
  <AppFrame bridge={bridge} phase={null} reducedMotion>
    <ViewErrorPanel onReload={() => window.location.reload()} />
  </AppFrame>,
);
