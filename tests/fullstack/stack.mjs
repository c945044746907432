// The whole stack a full-stack test runs against: the demo service in test mode, a private X
// server, WebKitWebDriver, and the app started through app-on-test-bus.sh, one session at a time.
// Runs inside tests/support/with-secret-service.sh; every run of the app shares that one keyring.

import { mkdtempSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { processesRunning, startGroup, stopEverything } from '../support/processes.mjs';
import { startDriver } from '../support/webdriver.mjs';
import { startXvfb } from '../support/xvfb.mjs';
import { waitFor } from '../support/wait.mjs';
import { startDemoService } from './demo_service.mjs';

const LAUNCHER = join(dirname(fileURLToPath(import.meta.url)), 'app-on-test-bus.sh');

/**
 * Reads the command line every full-stack test takes and checks where it runs:
 * `<quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder>`.
 */
export function stackArguments(argv, testFile) {
  const [binary, serviceBinary, apiUrl, certificateFolder, screenshotFolder] = argv;
  const usage = `usage: node ${testFile} <quarrow> <quarrow-demo-service> <api url> <certificate folder> <screenshot folder>`;
  if (!screenshotFolder) fail(usage);
  if (process.env.QUARROW_TEST_SECRET_SERVICE !== '1' || !process.env.DBUS_SESSION_BUS_ADDRESS) {
    fail('run this inside tests/support/with-secret-service.sh');
  }
  const api = new URL(apiUrl);
  if (api.protocol !== 'https:' || api.hostname !== '127.0.0.1' || api.port === '') {
    fail(`the app must be built for a demo service on https://127.0.0.1:<port>/, not ${apiUrl}`);
  }
  return { binary, serviceBinary, port: Number(api.port), certificateFolder, screenshotFolder };
}

function fail(message) {
  console.error(message);
  process.exit(2);
}

/** The sanitizer settings of a sanitized build's test run, passed on to the app. */
function sanitizerOptions() {
  const names = ['ASAN_OPTIONS', 'UBSAN_OPTIONS', 'TSAN_OPTIONS'];
  return Object.fromEntries(names.filter((name) => process.env[name] !== undefined).map((name) => [name, process.env[name]]));
}

/** Reads until `accept` takes what `read` gives, and returns that; a timeout names the last reading. */
export async function waitUntil(what, read, accept, options) {
  let last;
  try {
    await waitFor(what, async () => accept((last = await read())), options);
    return last;
  } catch (error) {
    throw new Error(`${error.message}; last seen: ${JSON.stringify(last)}`);
  }
}

/** Log entries of requests to `path`. */
export const pathsOf = (log, path) => log.requests.filter((request) => request.path === path);

/**
 * Starts the service, the X server and the driver; `appEnvironment` is added to the app's environment.
 * `session` is the app's WebDriver session while
 * one runs; `stop()` ends everything and fails unless every process is gone.
 */
export async function startStack({ binary, serviceBinary, port, certificateFolder, screen, accessTokenLifetimeSeconds, releaseFeed, appEnvironment = {} }) {
  const appExecutable = realpathSync(binary);
  const homes = mkdtempSync(join(tmpdir(), 'quarrow-fullstack-'));
  const service = await startDemoService(serviceBinary, { port, certificateFolder, accessTokenLifetimeSeconds, releaseFeed });
  const xvfb = await startXvfb(screen);
  const launcherEnvironment = {
    PATH: process.env.PATH,
    XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR,
    DISPLAY: xvfb.display,
    GDK_BACKEND: 'x11',
    GDK_SCALE: '1',
    QUARROW_FULLSTACK_APP: appExecutable,
    QUARROW_FULLSTACK_BUS: process.env.DBUS_SESSION_BUS_ADDRESS,
    QUARROW_FULLSTACK_HOMES: homes,
    ...sanitizerOptions(),
    // Reaches the app through the driver and the launcher, as the variables above do.
    ...appEnvironment,
  };
  const driver = await startDriver(launcherEnvironment);

  const appPids = () => processesRunning(appExecutable);
  const appRunning = () => appPids().length > 0;

  const stack = {
    service,
    xvfb,
    homes,
    session: null,
    appPids,
    appRunning,
    /** Starts the app; a step that failed left its app open, and the driver takes one session at a time. */
    async startApp() {
      if (stack.session) await stack.endApp();
      stack.session = await driver.newSession(LAUNCHER);
      return stack.session;
    },
    /**
     * Starts the app through the launcher without the driver, for what a driven window does not
     * survive (the driver closes the window when the page's process ends); it ends on its own.
     */
    startAppUndriven() {
      return startGroup('sh', [LAUNCHER], { env: launcherEnvironment });
    },
    /** Ends the WebDriver session, which closes the window; the app exits with it. */
    async endApp() {
      const ending = stack.session;
      stack.session = null;
      await ending.delete();
      await waitFor('the app to exit', () => !appRunning());
    },
    /** The app's exit status file, written by the launcher when the app ends. */
    exitStatusFile: join(homes, 'exit-status'),
    async stop() {
      try {
        if (stack.session) await stack.session.delete().catch(() => {});
        await service.stop();
        // Fails unless the service, the driver, the apps, WebKit's helpers and the X server are all gone.
        await stopEverything();
      } finally {
        rmSync(homes, { recursive: true, force: true });
      }
    },
  };
  return stack;
}
