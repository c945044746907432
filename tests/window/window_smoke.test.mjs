// Smoke test of the built executable: a private X server, WebKitWebDriver driving the real window.
// Usage: node window_smoke.test.mjs <quarrow executable> <expected version>

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { stopEverything } from '../support/processes.mjs';
import { startDriver, WebDriverError } from '../support/webdriver.mjs';
import { startXvfb } from '../support/xvfb.mjs';
import { waitFor } from '../support/wait.mjs';
import { sizeHints, windowGeometry, windowIdentity } from '../support/x11.mjs';

const [binary, expectedVersion] = process.argv.slice(2);
if (!binary || !expectedVersion) {
  console.error('usage: node window_smoke.test.mjs <quarrow executable> <expected version>');
  process.exit(2);
}

const SCREEN = { width: 1920, height: 1080 };
const WINDOW = { width: 390, height: 330 };
const APP_URL = 'quarrow://app/index.html';
const TITLE = 'Quarrow';
const APP_ID = 'com.vornhalt.quarrow';

// Navigates from script, then waits until the host has decided: the policy request reaches the
// host before the bridge call that follows it, and an allowed navigation fires beforeunload as
// soon as the decision arrives, before that call's reply.
const NAVIGATE_AND_SETTLE = `
  const [url, done] = arguments;
  let leaving = false;
  window.addEventListener('beforeunload', () => { leaving = true; });
  location.href = url;
  setTimeout(() => window.quarrowHost.invoke('app:version').then(
    () => done({ leaving, href: location.href }),
    (reason) => done({ error: String(reason) })), 0);`;

// Injects `markup` and reports the first content security policy violation it causes.
const INJECT_AND_REPORT_VIOLATION = `
  const [markup, done] = arguments;
  delete window.__injectedRan;
  document.addEventListener('securitypolicyviolation',
    (event) => done({ directive: event.effectiveDirective, ran: window.__injectedRan === true }),
    { once: true });
  const container = document.createElement('div');
  container.innerHTML = markup;
  for (const inert of container.querySelectorAll('script')) {
    // Scripts parsed from markup never run; a fresh element is what injected code would add.
    const script = document.createElement('script');
    script.textContent = inert.textContent;
    inert.replaceWith(script);
  }
  document.body.append(container);`;

async function startOutsideServer() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.end('<!doctype html><title>outside</title>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/outside`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Counts every connection made to it, whatever is then said over it.
async function startConnectionCounter() {
  let connections = 0;
  const server = createNetServer((socket) => {
    connections += 1;
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    port: server.address().port,
    connections: () => connections,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Tries every way a page loads something from elsewhere; reports each as 'loaded' or 'refused'.
const REACH_OUT = `
  const [origin, done] = arguments;
  const socketOrigin = origin.replace(/^http/, 'ws');
  const attempts = {
    fetch: () => fetch(origin + '/fetch'),
    xhr: () => new Promise((resolve, reject) => {
      const request = new XMLHttpRequest();
      request.open('GET', origin + '/xhr');
      request.onload = resolve;
      request.onerror = reject;
      request.send();
    }),
    websocket: () => new Promise((resolve, reject) => {
      const socket = new WebSocket(socketOrigin + '/socket');
      socket.onopen = resolve;
      socket.onerror = reject;
    }),
    image: () => new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = resolve;
      image.onerror = reject;
      image.src = origin + '/image.png';
    }),
    font: () => new FontFace('Elsewhere', 'url(' + origin + '/font.woff2)').load(),
  };
  (async () => {
    const outcomes = {};
    for (const [name, attempt] of Object.entries(attempts)) {
      outcomes[name] = await attempt().then(() => 'loaded', () => 'refused');
    }
    done(outcomes);
  })();`;

describe('the quarrow window driven through WebKitWebDriver', { timeout: 120_000 }, () => {
  let home;
  let xvfb;
  let session;
  let outside;

  const geometry = () => windowGeometry(xvfb.display, TITLE);
  const hints = () => sizeHints(xvfb.display, TITLE);
  const invoke = (operation, args) => session.invoke(operation, args);

  before(async () => {
    home = mkdtempSync(join(tmpdir(), 'quarrow-window-'));
    outside = await startOutsideServer();
    xvfb = await startXvfb(SCREEN);
    const env = {
      PATH: process.env.PATH,
      HOME: home,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      DISPLAY: xvfb.display,
      GDK_BACKEND: 'x11',
      GDK_SCALE: '1',
    };
    const driver = await startDriver(env);
    session = await driver.newSession(binary);
  });

  after(async () => {
    try {
      if (session) await session.delete().catch(() => {});
      // Fails unless the driver, the app, WebKit's helpers, the bus and the X server are all gone.
      await stopEverything();
    } finally {
      if (outside) await outside.close();
      if (home) rmSync(home, { recursive: true, force: true });
    }
  });

  it('opens a 390x330 window centred on the screen at scale 1', async () => {
    const mapped = await waitFor('the window to be mapped', async () => {
      const window = await geometry();
      return window?.viewable && window;
    });
    const centred = {
      x: (SCREEN.width - WINDOW.width) / 2,
      y: (SCREEN.height - WINDOW.height) / 2,
    };
    assert.deepEqual(mapped, { ...centred, ...WINDOW, viewable: true });
    // Not resizable: the window manager is told that the size is fixed.
    assert.deepEqual(await hints(), { minimum: WINDOW, maximum: WINDOW });

    assert.deepEqual(await invoke('window:inner_size'), { ok: true, value: WINDOW });
    assert.deepEqual(await invoke('window:outer_position'), { ok: true, value: centred });
    const monitor = await invoke('window:current_monitor');
    assert.equal(monitor.value.scaleFactor, 1);
    assert.deepEqual(monitor.value.size, SCREEN);
  });

  it('names itself by the app id, as its desktop entry expects, and carries its icon at every embedded size', async () => {
    assert.deepEqual(await windowIdentity(xvfb.display, TITLE), {
      instance: APP_ID,
      className: APP_ID,
      iconSizes: ['16x16', '24x24', '32x32', '48x48', '64x64', '128x128'],
    });
  });

  it('shows the embedded page from quarrow://app', async () => {
    assert.equal(await session.url(), APP_URL);
    assert.equal(await session.title(), TITLE);
    // The interface renders into #root and marks itself as running inside the host when it found
    // the bridge at start, that is, when the bridge was installed before the page's own script ran.
    const page = await waitFor('the interface to render', () =>
      session.execute(`const shell = document.querySelector('#root > .app-root');
                       return shell && { href: document.location.href, insideHost: shell.classList.contains('native-app') };`));
    assert.deepEqual(page, { href: APP_URL, insideHost: true });
  });

  it('settles bridge calls: a result, and string reasons for refusals', async () => {
    assert.deepEqual(await invoke('app:version'), { ok: true, value: expectedVersion });
    // Refused before any command runs, so nothing here reaches a handler or the network.
    const refusals = [
      ['no_such_command', { any: 1 }],
      ['window:set_title', { title: 'Elsewhere' }],
    ];
    for (const [operation, args] of refusals) {
      assert.deepEqual(await invoke(operation, args), {
        ok: false,
        reason: `${operation} not allowed: the window has no permission for it`,
        type: 'string',
      });
    }
  });

  it('reaches no server from the page: fetch, XHR, WebSocket, image and font loads are refused', async () => {
    const counter = await startConnectionCounter();
    try {
      for (const scheme of ['https', 'http']) {
        const outcomes = await session.executeAsync(REACH_OUT, [`${scheme}://127.0.0.1:${counter.port}`]);
        assert.deepEqual(outcomes, { fetch: 'refused', xhr: 'refused', websocket: 'refused', image: 'refused', font: 'refused' }, scheme);
      }
      // Each attempt settled before this, so a connection it made would have been counted.
      assert.equal(counter.connections(), 0);
    } finally {
      await counter.close();
    }
  });

  it('opens no other window, from script or from a click', async () => {
    const fromScript = await session.execute(
      `return arguments[0].map((url) => window.open(url) === null);`,
      [[APP_URL, 'https://example.com/', outside.url]]);
    assert.deepEqual(fromScript, [true, true, true]);

    // A click is a user gesture, which lifts the pop-up blocker: only the host's policy is left.
    const link = await session.execute(
      `const link = document.createElement('a');
       link.href = arguments[0];
       link.target = '_blank';
       link.textContent = 'open';
       link.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999';
       document.body.append(link);
       return link;`,
      [outside.url]);
    const elementId = Object.values(link)[0];
    await session.command('POST', `/element/${elementId}/click`, {});
    assert.deepEqual((await session.windowHandles()).length, 1);
    assert.equal(await session.url(), APP_URL);
  });

  it('runs its own script but no script injected into the page', async () => {
    const own = await session.execute(
      `return { modules: [...document.scripts].map((script) => script.src),
                rendered: document.getElementById('root').childElementCount > 0 };`);
    assert.ok(own.modules.some((src) => src.startsWith('quarrow://app/assets/')), own.modules.join());
    assert.equal(own.rendered, true);

    const injections = [
      { markup: '<script>window.__injectedRan = true;</script>', directive: 'script-src-elem' },
      { markup: '<img src="quarrow://app/missing.png" onerror="window.__injectedRan = true">', directive: 'script-src-attr' },
    ];
    for (const { markup, directive } of injections) {
      assert.deepEqual(await session.executeAsync(INJECT_AND_REPORT_VIOLATION, [markup]), { directive, ran: false }, markup);
    }
  });

  it('refuses navigation away from quarrow://app', async () => {
    const elsewhere = ['https://example.com/', outside.url];
    for (const url of elsewhere) {
      assert.deepEqual(await session.executeAsync(NAVIGATE_AND_SETTLE, [url]), { leaving: false, href: APP_URL }, url);
    }

    // WebDriver's own navigation goes through the same policy: the load never starts, so the
    // command ends at its page load timeout, on the same document.
    const marker = await session.execute('return (window.__documentMarker = crypto.randomUUID());');
    await session.setTimeouts({ pageLoad: 2000 });
    for (const url of elsewhere) {
      await session.navigate(url).catch((error) => {
        if (!(error instanceof WebDriverError && error.error === 'timeout')) throw error;
      });
      assert.equal(await session.url(), APP_URL, url);
    }
    assert.equal(await session.execute('return window.__documentMarker;'), marker);
    assert.deepEqual(outside.requests, []);

    // The same probe sees a navigation the host allows.
    const reload = `${APP_URL}?reloaded`;
    assert.deepEqual(await session.executeAsync(NAVIGATE_AND_SETTLE, [reload]), { leaving: true, href: APP_URL });
    await waitFor('the page to reload', async () =>
      (await session.url()) === reload && (await session.execute('return document.readyState')) === 'complete');
  });

  it('moves and resizes the real window', async () => {
    const target = { x: 100, y: 60, width: 640, height: 480 };
    assert.deepEqual(await invoke('window:set_resizable', { resizable: true }), { ok: true, value: null });
    await waitFor('the size to be unlocked', async () => {
      const { minimum, maximum } = await hints();
      return maximum === null && JSON.stringify(minimum) === JSON.stringify(WINDOW);
    });
    assert.deepEqual(await invoke('window:set_position', { x: target.x, y: target.y }), { ok: true, value: null });
    assert.deepEqual(await invoke('window:set_size', { width: target.width, height: target.height }), {
      ok: true,
      value: null,
    });
    await waitFor('the X server to report the new geometry', async () => {
      const { viewable, ...actual } = await geometry();
      return viewable && JSON.stringify(actual) === JSON.stringify(target);
    });
    assert.deepEqual(await invoke('window:inner_size'), { ok: true, value: { width: target.width, height: target.height } });
    assert.deepEqual(await invoke('window:outer_position'), { ok: true, value: { x: target.x, y: target.y } });
  });
});
