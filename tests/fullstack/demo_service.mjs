// The demo trading service on a fixed loopback port, in test mode, and a client for its /_test/ controls.

import { request } from 'node:https';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startGroup } from '../support/processes.mjs';
import { waitFor } from '../support/wait.mjs';

function readIfPresent(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return '';
  }
}

/**
 * Starts `executable` on `port` with the server certificate from `certificateFolder` (as written
 * by demo/make-demo-ca.sh) and returns once it accepts connections; with `releaseFeed`, the
 * service publishes that feed file and the files beside it.
 */
export async function startDemoService(executable, { port, certificateFolder, accessTokenLifetimeSeconds, releaseFeed }) {
  const folder = mkdtempSync(join(tmpdir(), 'quarrow-demo-service-'));
  const readyFile = join(folder, 'ready');
  const service = startGroup(executable, [
    '--cert', join(certificateFolder, 'server.pem'),
    '--key', join(certificateFolder, 'server-key.pem'),
    '--port', String(port),
    '--ready-file', readyFile,
    '--access-token-lifetime', String(accessTokenLifetimeSeconds),
    '--test-mode',
    ...(releaseFeed === undefined ? [] : ['--release-feed', releaseFeed]),
  ]);
  try {
    await service.started;
    await waitFor('the demo service to write its ready file', () => {
      if (service.child.exitCode !== null) throw new Error(`the demo service exited:\n${service.output()}`);
      return readIfPresent(readyFile).trim() === String(port);
    }, { timeoutMs: 20_000 });
  } catch (error) {
    await service.stop();
    rmSync(folder, { recursive: true, force: true });
    throw error;
  }

  const ca = readFileSync(join(certificateFolder, 'ca.pem'));
  const control = (method, path, body) =>
    new Promise((resolve, reject) => {
      const outgoing = request(
        { host: '127.0.0.1', port, method, path, ca, headers: { 'content-type': 'application/json' } },
        (response) => {
          let text = '';
          response.setEncoding('utf8');
          response.on('data', (chunk) => {
            text += chunk;
          });
          response.on('end', () => {
            if (response.statusCode >= 300) {
              reject(new Error(`${method} ${path}: ${response.statusCode} ${text}`));
            } else {
              resolve(text === '' ? null : JSON.parse(text));
            }
          });
        },
      );
      outgoing.on('error', reject);
      outgoing.end(body === undefined ? undefined : JSON.stringify(body));
    });

  return {
    output: service.output,
    /** `{ requests: [{ sequence, method, path, bearerToken, status }], refreshRotations }` */
    requests: () => control('GET', '/_test/requests'),
    /** Empties the request log and removes every fault rule. */
    reset: () => control('POST', '/_test/reset'),
    /** Lets every request a `delayMs` rule holds back now go on at once. */
    release: () => control('POST', '/_test/release'),
    /** Issues one signal of `botId` now: `{ botId, side, symbol? }`; answers the signal. */
    issueSignal: (signal) => control('POST', '/_test/signals', signal),
    /** Ends every session, as a server revoking all sign-ins would; answers `{ ended }`. */
    revokeSessions: () => control('POST', '/_test/revoke'),
    /** Holds the service's time still (market, signals, tokens) or lets it run again; answers `{ paused, now }`. */
    pauseClock: (paused) => control('POST', '/_test/clock', { paused }),
    /** Sets the fault rule for `rule.path` (see demo/README.md). */
    setFault: (rule) => control('POST', '/_test/faults', rule),
    async stop() {
      await service.stop();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
