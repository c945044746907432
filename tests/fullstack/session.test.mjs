// The whole stack: the built app in a real window under Xvfb, driven through WebKitWebDriver,
// signing in to the demo trading service over HTTPS and keeping its session in a real Secret Service.
// Runs inside tests/support/with-secret-service.sh; every run of the app here shares that one keyring.
// Usage: node session.test.mjs <quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder>

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { matchReference } from '../../ui/e2e/referenceImage.mjs';
import { waitFor } from '../support/wait.mjs';
import { sizeHints, windowGeometry } from '../support/x11.mjs';
import {
  dashboardShown,
  pressButton,
  readPasswordNotice,
  readView,
  saveScreenshot,
  saveSettledScreenshot,
  saveStillScreenshot,
  signIn,
  signInFormEverShown,
  styleApplied,
  submitPassword,
  watchForSignInForm,
} from './app_page.mjs';
import { pathsOf, stackArguments, startStack, waitUntil } from './stack.mjs';
import { TRADER } from './demo_accounts.mjs';

const { binary, serviceBinary, port, certificateFolder, screenshotFolder } = stackArguments(process.argv.slice(2), 'session.test.mjs');

const TITLE = 'Quarrow';
const SCREEN = { width: 1920, height: 1080 };
const CARD = { width: 390, height: 330 };
const CENTRED_CARD = { x: (SCREEN.width - CARD.width) / 2, y: (SCREEN.height - CARD.height) / 2, ...CARD };
const MOVED_CARD = { x: 240, y: 160, ...CARD };
// Without a window manager the work area is the whole screen.
const WORK_AREA = { x: 0, y: 0, ...SCREEN };

// The sign-in card as this web view draws it; QUARROW_UPDATE_REFERENCES=1 renews the image.
const SIGN_IN_REFERENCE = fileURLToPath(new URL('./reference/sign-in-login.png', import.meta.url));
const REFERENCE_TOLERANCE = { channelThreshold: 10, allowedFraction: 0.002 };
const WRONG_PASSWORD_TEXT = 'Incorrect email or password';
const FRAME_BACKGROUND = 'rgb(34, 43, 56)';
// Short, yet longer than the host's 30 s freshness margin, so that one restore makes one refresh.
const ACCESS_TOKEN_LIFETIME_S = 60;
// The demo service holds the restoring refresh this long, so that the restoring view can be seen.
const RESTORE_HOLD_MS = 10_000;

describe('sign-in, window choreography, sign-out and session restore against the demo service', { timeout: 240_000 }, () => {
  let stack;
  let service;
  let xvfb;
  let session = null;

  async function startApp() {
    session = await stack.startApp();
  }

  async function endApp() {
    session = null;
    await stack.endApp();
  }

  const waitForView = (what, accept, timeoutMs = 15_000) => waitUntil(what, () => readView(session), accept, { timeoutMs });

  /** Waits for the dashboard, then opens its profile menu, which names the user and offers "Sign out". */
  const waitForDashboard = async (timeoutMs) => {
    await waitForView('the dashboard', (view) => view.phase === 'ready', timeoutMs);
    await waitFor('the profile menu button', () =>
      session.execute(`return document.querySelector('button[aria-label="Open profile menu"]') !== null;`), { timeoutMs });
    await pressButton(session, 'Open profile menu');
    return waitForView(`the profile menu naming ${TRADER.displayName}`, (view) => view.displayName === TRADER.displayName);
  };

  /** Waits until the X server shows the window at `bounds` ({ x, y, width, height }). */
  const waitForWindowAt = (what, bounds) =>
    waitUntil(`the window ${what} at ${JSON.stringify(bounds)}`, () => windowGeometry(xvfb.display, TITLE),
      (shown) => JSON.stringify(shown) === JSON.stringify({ ...bounds, viewable: true }));

  const screenshotPath = (name) => join(screenshotFolder, name);

  before(async () => {
    mkdirSync(screenshotFolder, { recursive: true });
    stack = await startStack({ binary, serviceBinary, port, certificateFolder, screen: SCREEN, accessTokenLifetimeSeconds: ACCESS_TOKEN_LIFETIME_S });
    ({ service, xvfb } = stack);
  });

  after(async () => {
    await stack?.stop();
  });

  it('first start: the styled sign-in card, centred, in both modes', async () => {
    await startApp();
    const view = await waitForView('the sign-in form', (shown) => shown.signInForm !== null);
    // Nothing saved yet: the restore finds no session and the form shows no error.
    assert.deepEqual(view, { phase: 'login', signInForm: 'login', formError: null, restoring: null, displayName: null });
    await waitForWindowAt('centred as the sign-in card', CENTRED_CARD);

    // The frame's colour comes from the page's style sheet, served by the host.
    await waitUntil(`the frame coloured ${FRAME_BACKGROUND} and the page's font loaded`, () => styleApplied(session),
      (style) => style.frameBackground === FRAME_BACKGROUND && style.fontLoaded);
    await saveStillScreenshot(session, screenshotPath('sign-in-login.png'));
    const screenshot = readFileSync(screenshotPath('sign-in-login.png'));
    assert.equal(matchReference(screenshot, SIGN_IN_REFERENCE, screenshotPath('sign-in-login-actual.png'), REFERENCE_TOLERANCE), null);

    await pressButton(session, 'Create an account');
    await waitForView('the registration mode', (shown) => shown.signInForm === 'register');
    await saveStillScreenshot(session, screenshotPath('sign-in-register.png'));

    // A too-short password is stopped at the field, in the page's own words there: this web view
    // may draw its native bubble without text.
    await submitPassword(session, 'short');
    const shown = await waitUntil('the password notice', () => readPasswordNotice(session), (read) => read.notice !== null);
    assert.equal(shown.describedBy, true);
    assert.equal(shown.notice, shown.validationMessage.trim() === '' ? 'Use at least 12 characters.' : shown.validationMessage);
    await saveStillScreenshot(session, screenshotPath('sign-in-password-notice.png'));
    await pressButton(session, 'Back to login');
    await waitForView('the sign-in mode', (shown) => shown.signInForm === 'login');
  });

  it('signs in through the form, fills the work area, and signs out back to where the card was moved', async () => {
    assert.deepEqual(await session.invoke('window:set_position', { x: MOVED_CARD.x, y: MOVED_CARD.y }), { ok: true, value: null });
    await waitForWindowAt('moved', MOVED_CARD);

    await signIn(session, TRADER);
    await waitForDashboard();
    await waitForWindowAt('grown to the work area', WORK_AREA);
    // The dashboard keeps moving (live figures, the chart): a plain screenshot.
    await waitFor('the workspace to finish its entrance', () => dashboardShown(session), { timeoutMs: 20_000 });
    await saveSettledScreenshot(session, screenshotPath('dashboard.png'));

    await pressButton(session, 'Sign out');
    const view = await waitForView('the sign-in card after signing out', (shown) => shown.phase === 'login' && shown.signInForm !== null);
    assert.deepEqual(view, { phase: 'login', signInForm: 'login', formError: null, restoring: null, displayName: null });
    await waitForWindowAt('back where the card was moved to', MOVED_CARD);
    assert.deepEqual(await sizeHints(xvfb.display, TITLE), { minimum: CARD, maximum: CARD });

    const log = await service.requests();
    assert.deepEqual(pathsOf(log, '/v1/auth/login').map((request) => request.status), [200]);
    assert.deepEqual(pathsOf(log, '/v1/auth/logout').map((request) => request.status), [204]);
    await endApp();
  });

  it('after a sign-out the next start asks again; a wrong password shows the server\'s text; a sign-in outlives the app', async () => {
    await service.reset();
    await startApp();
    const view = await waitForView('the sign-in form', (shown) => shown.signInForm !== null);
    assert.deepEqual(view, { phase: 'login', signInForm: 'login', formError: null, restoring: null, displayName: null });
    await waitForWindowAt('centred as the sign-in card', CENTRED_CARD);
    // The sign-out removed the saved token, so the restore had nothing to send.
    assert.deepEqual(pathsOf(await service.requests(), '/v1/auth/refresh'), []);

    await signIn(session, { email: TRADER.email, password: 'not-the-password' });
    const refused = await waitForView('the error line', (shown) => shown.formError !== null);
    assert.deepEqual(refused, { phase: 'login', signInForm: 'login', formError: WRONG_PASSWORD_TEXT, restoring: null, displayName: null });
    await saveStillScreenshot(session, screenshotPath('sign-in-error.png'));

    await signIn(session, TRADER);
    await waitForDashboard();
    await waitForWindowAt('grown to the work area', WORK_AREA);
    assert.deepEqual(pathsOf(await service.requests(), '/v1/auth/login').map((request) => request.status), [401, 200]);
    // Quits signed in.
    await endApp();
  });

  it('the next start restores the saved session without ever showing the sign-in card', async () => {
    await service.reset();
    await service.setFault({ path: '/v1/auth/refresh', delayMs: RESTORE_HOLD_MS, times: 1 });
    await startApp();
    const first = await waitForView('the page to render', (shown) => shown.phase !== null);
    await watchForSignInForm(session);
    assert.deepEqual(first, { phase: 'restoring', signInForm: null, formError: null, restoring: 'Restoring your session', displayName: null });
    // The refresh is still held by the service: this is the restore waiting for its answer.
    assert.deepEqual(pathsOf(await service.requests(), '/v1/auth/refresh'), []);
    await waitForWindowAt('centred while restoring', CENTRED_CARD);
    await waitFor('the restoring view to fade in', () =>
      session.execute(`
        const view = document.querySelector('.auth-restoring');
        if (view === null) throw new Error('the restoring view left before it was seen in full: RESTORE_HOLD_MS is too short');
        return getComputedStyle(view).opacity === '1';`));
    await saveScreenshot(session, screenshotPath('restoring.png'));

    await waitForDashboard(RESTORE_HOLD_MS + 15_000);
    assert.equal(await signInFormEverShown(session), false);
    await waitForWindowAt('at the work area', WORK_AREA);

    // The token came from the keyring (the homes are fresh) and the service rotated it, once.
    const log = await service.requests();
    assert.deepEqual(pathsOf(log, '/v1/auth/refresh').map((request) => request.status), [200]);
    assert.equal(log.refreshRotations, 1);
    assert.deepEqual(pathsOf(log, '/v1/auth/login'), []);
    await endApp();
  });

  it('the rotated refresh token replaced the old one in the keyring: the start after that restores too', async () => {
    // A refresh token is single-use: had the app kept the old one, this refresh would be refused.
    await service.reset();
    await startApp();
    await waitForDashboard();
    const log = await service.requests();
    assert.deepEqual(pathsOf(log, '/v1/auth/refresh').map((request) => request.status), [200]);
    assert.equal(log.refreshRotations, 1);
    await endApp();
  });
});
