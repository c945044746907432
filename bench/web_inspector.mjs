// A client of WebKitGTK's remote inspector, for benchmarks: the app started with
// WEBKIT_INSPECTOR_HTTP_SERVER=<address> serves its page's inspector on a WebSocket, whose messages
// reach the page through the page target. Needs Node's WebSocket (node --experimental-websocket).

import { waitFor } from '../tests/support/wait.mjs';

/** The environment that opens the inspector on `port` of the loopback. */
export const inspectorEnv = (port) => ({ WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` });

/**
 * Connects to the first page listed on `port`: `{ send(method, params) -> result, on(event, handler), close() }`.
 * `send` rejects with the inspector's error.
 */
export async function connectInspector(port) {
  const listing = await waitFor('the inspector', async () => {
    const text = await (await fetch(`http://127.0.0.1:${port}/`)).text();
    return text.match(/\/socket\/\d+\/\d+\/WebPage/)?.[0];
  }, { timeoutMs: 30_000 });
  const socket = new WebSocket(`ws://127.0.0.1:${port}${listing}`);
  const pending = new Map();
  const handlers = new Map();
  let nextId = 0;
  const target = new Promise((resolve, reject) => {
    socket.onerror = () => reject(new Error(`the inspector on port ${port} refused the connection`));
    socket.onmessage = (message) => {
      const outer = JSON.parse(message.data);
      if (outer.method === 'Target.targetCreated' && outer.params.targetInfo.type === 'page') {
        resolve(outer.params.targetInfo.targetId);
      } else if (outer.method === 'Target.dispatchMessageFromTarget') {
        const inner = JSON.parse(outer.params.message);
        const answer = pending.get(inner.id);
        if (answer) {
          pending.delete(inner.id);
          if (inner.error) answer.reject(new Error(`${answer.method}: ${inner.error.message}`));
          else answer.resolve(inner.result);
        } else {
          handlers.get(inner.method)?.(inner.params);
        }
      }
    };
  });
  const targetId = await target;
  return {
    send(method, params = {}) {
      const id = ++nextId;
      socket.send(JSON.stringify({
        id, method: 'Target.sendMessageToTarget', params: { targetId, message: JSON.stringify({ id, method, params }) },
      }));
      return new Promise((resolve, reject) => pending.set(id, { method, resolve, reject }));
    },
    on(event, handler) {
      handlers.set(event, handler);
    },
    close() {
      socket.close();
    },
  };
}

/** The value of `expression` in the page, as JSON; throws what the page threw. */
export async function evaluate(inspector, expression) {
  const answer = await inspector.send('Runtime.evaluate', { expression, returnByValue: true });
  if (answer.wasThrown) throw new Error(`the page threw: ${answer.result.description}`);
  return answer.result.value;
}

let settled = 0;

/**
 * The value `expression`'s promise settles to, as JSON; throws with what it was rejected with. The
 * inspector does not wait for promises here, so the outcome is left in the page and polled for.
 */
export async function evaluateSettled(inspector, expression, { timeoutMs = 600_000 } = {}) {
  const slot = `__inspectorSettled${(settled += 1)}`;
  await evaluate(inspector, `void Promise.resolve(${expression}).then(
    (value) => { window.${slot} = { value }; }, (error) => { window.${slot} = { error: String(error) }; })`);
  const outcome = await waitFor('the page\'s answer', () => evaluate(inspector, `window.${slot}`), { timeoutMs, intervalMs: 200 });
  await evaluate(inspector, `delete window.${slot}`);
  if ('error' in outcome) throw new Error(outcome.error);
  return outcome.value;
}
