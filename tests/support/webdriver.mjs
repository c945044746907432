// WebKitWebDriver on a free loopback port, inside a private D-Bus session, and a minimal client for
// the WebDriver HTTP API (fetch only).

import { createServer } from 'node:net';
import { startGroup } from './processes.mjs';
import { waitFor } from './wait.mjs';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class WebDriverError extends Error {
  constructor(command, status, value) {
    super(`${command}: ${status} ${value?.error ?? ''} ${value?.message ?? ''}`.trim());
    this.status = status;
    this.error = value?.error;
  }
}

async function request(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const { value } = await response.json();
  if (!response.ok) throw new WebDriverError(`${method} ${path}`, response.status, value);
  return value;
}

/**
 * Starts the driver with `env` (the app it launches inherits it). The D-Bus session is private to
 * the driver and the app, and ends with them.
 */
export async function startDriver(env) {
  const port = await freePort();
  const driver = startGroup('dbus-run-session', ['--', 'WebKitWebDriver', `--port=${port}`, '--host=local'], { env });
  await driver.started;
  const base = `http://127.0.0.1:${port}`;
  await waitFor('WebKitWebDriver to accept requests', async () => {
    if (driver.child.exitCode !== null) throw new Error(`the driver exited:\n${driver.output()}`);
    const status = await request(base, 'GET', '/status');
    return status.ready === true;
  });
  return {
    output: driver.output,
    /** Creates a session on the WebKitGTK application `binary`. */
    async newSession(binary, args = []) {
      const created = await request(base, 'POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
      });
      return new Session(base, created.sessionId, created.capabilities);
    },
  };
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  setTimeouts(timeouts) {
    return this.command('POST', '/timeouts', timeouts);
  }

  url() {
    return this.command('GET', '/url');
  }

  title() {
    return this.command('GET', '/title');
  }

  navigate(url) {
    return this.command('POST', '/url', { url });
  }

  windowHandles() {
    return this.command('GET', '/window/handles');
  }

  /** Runs `script` (a function body; arguments in `arguments`) and returns its value. */
  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  /** Runs `script` with a completion callback as its last argument; returns what it passes. */
  executeAsync(script, args = []) {
    return this.command('POST', '/execute/async', { script, args });
  }

  /**
   * Calls the host bridge from the page: `{ ok: true, value }` when the call resolves,
   * `{ ok: false, reason, type }` when it rejects.
   */
  invoke(operation, args) {
    return this.executeAsync(
      `const [operation, args, done] = arguments;
       window.quarrowHost.invoke(operation, args ?? undefined).then(
         (value) => done({ ok: true, value }),
         (reason) => done({ ok: false, reason, type: typeof reason }));`,
      [operation, args ?? null],
    );
  }

  delete() {
    return request(this.base, 'DELETE', `/session/${this.id}`);
  }
}
