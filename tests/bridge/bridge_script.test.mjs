// The bridge script on both channels, run against fake web views: the page's window.quarrowHost
// must behave the same whichever channel carries its calls.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';

const printer = process.env.QUARROW_PRINT_BRIDGE_SCRIPT;
const TOKEN = 'f00d';

function scriptFor(channel) {
  return execFileSync(printer, [channel, TOKEN], { encoding: 'utf8' });
}

function run(script, window) {
  new Function('window', 'Element', script)(window, class {});
  return window.quarrowHost;
}

// A web view with one-way messages each way, as the tagged channel expects.
function taggedWebView() {
  const sent = [];
  const listeners = [];
  const window = {
    addEventListener() {},
    chrome: {
      webview: {
        postMessage: (message) => sent.push(message),
        addEventListener: (type, listener) => listeners.push({ type, listener }),
      },
    },
  };
  const deliver = (data) => {
    for (const { type, listener } of listeners) if (type === 'message') listener({ data });
  };
  return { window, sent, deliver };
}

const settled = (promise) =>
  promise.then(
    (value) => ({ value }),
    (error) => ({ error }),
  );

test('a tagged call goes out with its tag and is settled by the reply with that tag', async () => {
  const view = taggedWebView();
  const host = run(scriptFor('tagged'), view.window);
  const first = settled(host.invoke('app:version'));
  const second = settled(host.invoke('auth_login', { email: 'a@b.c' }));
  assert.equal(view.sent.length, 2);
  const [firstTag, firstCall] = view.sent[0].split(/ (.*)/s);
  const [secondTag, secondCall] = view.sent[1].split(/ (.*)/s);
  assert.match(firstTag, /^\d+$/);
  assert.notEqual(firstTag, secondTag);
  assert.deepEqual(JSON.parse(firstCall), { token: TOKEN, operation: 'app:version', args: null });
  assert.deepEqual(JSON.parse(secondCall), { token: TOKEN, operation: 'auth_login', args: { email: 'a@b.c' } });

  // Replies may come in any order.
  view.deliver(`${secondTag} -"Invalid credentials"`);
  view.deliver(`${firstTag} +"0.2.8"`);
  assert.deepEqual(await first, { value: '0.2.8' });
  assert.deepEqual(await second, { error: 'Invalid credentials' });
});

test('messages that answer no waiting call are ignored', async () => {
  const view = taggedWebView();
  const host = run(scriptFor('tagged'), view.window);
  const call = settled(host.invoke('app:version'));
  const [tag] = view.sent[0].split(' ');
  for (const stray of [`${Number(tag) + 1} +"other"`, `+"${tag}"`, '', ' +"x"', { tag }, null]) view.deliver(stray);
  view.deliver(`${tag} +"right"`);
  view.deliver(`${tag} +"again"`);
  assert.deepEqual(await call, { value: 'right' });
});

test('the channel is the one the script found: a page script replacing it later sees no call', async () => {
  const view = taggedWebView();
  const host = run(scriptFor('tagged'), view.window);
  const replaced = [];
  view.window.chrome.webview.postMessage = (message) => replaced.push(message);
  void host.invoke('app:version');
  assert.equal(replaced.length, 0);
  assert.equal(view.sent.length, 1);
});

test('both channels send the same call and read the same reply', async () => {
  const replying = [];
  const webkitWindow = {
    addEventListener() {},
    webkit: {
      messageHandlers: {
        quarrow: {
          postMessage(message) {
            replying.push(message);
            return Promise.resolve('+{"x":1}');
          },
        },
      },
    },
  };
  const viaHandler = await run(scriptFor('replying'), webkitWindow).invoke('window:inner_size');

  const view = taggedWebView();
  const pending = run(scriptFor('tagged'), view.window).invoke('window:inner_size');
  const [tag, call] = view.sent[0].split(/ (.*)/s);
  view.deliver(`${tag} +{"x":1}`);
  assert.deepEqual(await pending, viaHandler);
  assert.equal(call, replying[0]);
});

test('invokeText settles with the result\'s JSON text as it came, and fails as invoke does, on both channels', async () => {
  const reply = (text) => {
    const webkitWindow = {
      addEventListener() {},
      webkit: { messageHandlers: { quarrow: { postMessage: () => Promise.resolve(text) } } },
    };
    const viaHandler = settled(run(scriptFor('replying'), webkitWindow).invokeText('get_trading_snapshot'));
    const view = taggedWebView();
    const viaTags = settled(run(scriptFor('tagged'), view.window).invokeText('get_trading_snapshot'));
    view.deliver(`${view.sent[0].split(' ')[0]} ${text}`);
    return Promise.all([viaHandler, viaTags]);
  };
  const answer = '{"bots": [{"id": "v2"}],\n "marketDate": "2025-03-10"}';
  assert.deepEqual(await reply(`+${answer}`), [{ value: answer }, { value: answer }]);
  assert.deepEqual(await reply('-{"code": "unavailable"}'), [{ error: { code: 'unavailable' } }, { error: { code: 'unavailable' } }]);
});
