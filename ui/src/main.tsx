// First, so that it runs first.
import { bridge, session } from './startSession';
import { StrictMode } from 'react';
import { AppFrame } from '../shell/AppFrame';
import { AppShell } from '../shell/AppShell';
import { ViewErrorPanel } from '../shell/ViewErrorPanel';
import { mountRoot } from './mountRoot';
import '../styles/app.css';

const rootElement = document.getElementById('root');
if (rootElement === null) {
  throw new Error('The page has no #root element');
}

mountRoot(
  rootElement,
  <StrictMode>
    <AppShell bridge={bridge} session={session} />
  </StrictMode>,
  <AppFrame bridge={bridge} phase={null} reducedMotion>
    <ViewErrorPanel onReload={() => window.location.reload()} />
  </AppFrame>,
);
