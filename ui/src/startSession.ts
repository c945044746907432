// The page's first stage, which main.tsx imports before anything else: modules run in the order they
// are imported, so the saved session's restore reaches the host before React, motion and the chart
// library have run, and the host's round trip overlaps them.
import { createHostBridge, detectHost } from '../common/hostBridge';
import { createAppSession } from '../shell/appSession';

// Read once at start: a host that appears later does not turn a browser preview into a host page.
export const bridge = createHostBridge(detectHost(window));
export const session = createAppSession(bridge);
session.flow.start();
