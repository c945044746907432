// The accounts the demo service seeds (demo/src/demo_accounts.cpp).

export const ADMIN = { email: 'admin@demo.quarrow.test', password: 'demo-admin-password', displayName: 'Avery Admin' };
export const TRADER = { email: 'trader@demo.quarrow.test', password: 'demo-trader-password', displayName: 'Taylor Trader' };
export const VIEWER = { email: 'viewer@demo.quarrow.test', password: 'demo-viewer-password', displayName: 'Vic Viewer' };
