// A screenshot of every screen of the real window, at each window size the layout adapts to, for a
// review of the look against the design (not a test: nothing is compared). The workspace at full
// size also becomes the README's picture, docs/dashboard.png.
// Usage, inside tests/support/with-secret-service.sh:
//   node look_tour.mjs <quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder>

import { copyFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor } from '../support/wait.mjs';
import { clickOn, dashboardShown, fillEditorField, pressButton, readView, saveSettledScreenshot, signIn, submitPassword } from './app_page.mjs';
import { stackArguments, startStack, waitUntil } from './stack.mjs';
import { ADMIN, TRADER } from './demo_accounts.mjs';

const { binary, serviceBinary, port, certificateFolder, screenshotFolder } = stackArguments(process.argv.slice(2), 'look_tour.mjs');
const SCREEN = { width: 1440, height: 900 };
const README_PICTURE = new URL('../../docs/dashboard.png', import.meta.url).pathname;
const SIZES = [
  { width: 1440, height: 900 },
  { width: 1121, height: 731 },
  { width: 1120, height: 730 },
  { width: 920, height: 620 },
];

mkdirSync(screenshotFolder, { recursive: true });
const stack = await startStack({ binary, serviceBinary, port, certificateFolder, screen: SCREEN, accessTokenLifetimeSeconds: 3600 });
const { service } = stack;
let session;

const shot = (name) => saveSettledScreenshot(session, join(screenshotFolder, `${name}.png`));
const present = (css) => waitFor(css, () => session.execute(`return document.querySelector(${JSON.stringify(css)}) !== null;`));
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const press = (key) => session.execute(`document.activeElement?.blur(); document.dispatchEvent(new KeyboardEvent('keydown', { key: ${JSON.stringify(key)}, bubbles: true }));`);

async function resize({ width, height }) {
  await session.invoke('window:unmaximize');
  await session.invoke('window:set_size', { width, height });
  await waitFor(`a ${width}x${height} page`, () => session.execute(`return innerWidth === ${width} && innerHeight === ${height};`));
  await pause(400);
}

async function signedIn(account) {
  session = await stack.startApp();
  await waitUntil('the sign-in form', () => readView(session), (view) => view.signInForm !== null);
  await signIn(session, account);
  await waitFor('the workspace', () => dashboardShown(session), { timeoutMs: 30_000 });
}

try {
  session = await stack.startApp();
  await waitUntil('the sign-in form', () => readView(session), (view) => view.signInForm !== null);
  await shot('sign-in-login');
  await signIn(session, { email: ADMIN.email, password: 'not the password' });
  await waitUntil('the error line', () => readView(session), (view) => view.formError !== null);
  await shot('sign-in-error');
  await pressButton(session, 'Create an account');
  await waitUntil('the register form', () => readView(session), (view) => view.signInForm === 'register');
  await shot('sign-in-register');
  await submitPassword(session, 'short');
  await pause(500);
  await shot('sign-in-register-notice');

  await signedIn(ADMIN);
  for (const size of SIZES) {
    const tag = `${size.width}x${size.height}`;
    await resize(size);
    await shot(`${tag}-workspace`);
    if (size.width === 1440) {
      copyFileSync(join(screenshotFolder, `${tag}-workspace.png`), README_PICTURE);
      for (const timeframe of ['5m', '15m', '1H', '1D']) {
        await pressButton(session, timeframe);
        await pause(1500);
        await shot(`${tag}-workspace-${timeframe}`);
      }
      await pressButton(session, '1m');
    }
    await clickOn(session, '.bot-identity', 'bot status button');
    await present('.bot-picker__row.active');
    await shot(`${tag}-bot-menu`);
    await clickOn(session, '.bot-picker__row.active', 'active bot row');
    await present('.bot-action-menu');
    await shot(`${tag}-bot-actions`);
    await service.setFault({ path: '/v1/trading/bots/v2/settings', status: 422, body: JSON.stringify({ error: 'Settings are locked' }), times: 1 });
    await clickOn(session, '.bot-action[role=menuitem]', 'Edit bot');
    await present('.bot-editor');
    await fillEditorField(session, 'Capital', '30000');
    await pressButton(session, 'Save changes');
    await present('.bot-editor-error');
    await shot(`${tag}-editor-error`);
    await pressButton(session, 'Cancel');
    await pause(600);
    await clickOn(session, 'button[aria-label="Open profile menu"]', 'profile menu button');
    await pause(500);
    await shot(`${tag}-profile-menu`);
    await press('Escape');
    await clickOn(session, '.stats-strip', 'statistics strip');
    await pressButton(session, 'Kalshi bot');
    await pause(800);
    await shot(`${tag}-placeholder`);
    await pressButton(session, 'Settings');
    await pause(1200);
    await shot(`${tag}-settings-admin`);
    await pressButton(session, 'Day trading bots');
    await waitFor('the workspace', () => dashboardShown(session), { timeoutMs: 30_000 });
  }

  // A signal notice of the bot on show, with its alerts switched on.
  await resize(SIZES[0]);
  await clickOn(session, '.bot-identity', 'bot status button');
  await present('.bot-picker__row.active');
  await clickOn(session, '.bot-picker__row.active', 'active bot row');
  await present('.bot-action-menu');
  await clickOn(session, '.bot-action[role=menuitemcheckbox]', 'signals switch');
  await clickOn(session, '.stats-strip', 'statistics strip');
  await pause(4000);
  await service.issueSignal({ botId: 'v2', side: 'BUY' });
  await waitFor('a notice', () => session.execute(`return document.querySelector('.signal-toast') !== null;`), { timeoutMs: 15_000 }).catch(() => null);
  await shot('1440x900-notice');

  // The loading view with its error card.
  await service.setFault({ path: '/v1/trading/snapshot', status: 503, body: JSON.stringify({ error: 'Maintenance' }) });
  await signedIn(TRADER).catch(() => null);
  await present('.skeleton-error').catch(() => null);
  await shot('1440x900-loading-error');
  await service.reset();

  // The trader's settings screen.
  await waitFor('the workspace', () => dashboardShown(session), { timeoutMs: 45_000 }).catch(() => null);
  await pressButton(session, 'Settings');
  await pause(1200);
  await shot('1440x900-settings-trader');

  // Restoring: the saved session while the server is away.
  await service.setFault({ path: '*', drop: true });
  session = await stack.startApp();
  await waitUntil('the restoring view', () => readView(session), (view) => view.restoring !== null, { timeoutMs: 20_000 });
  await shot('restoring');
  await service.reset();
} finally {
  await stack.stop();
}
