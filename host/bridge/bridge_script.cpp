/*
 * Assembles the JavaScript that gives the page its `quarrowHost` object. The script is one
 * function expression joined from a head that defines `post` for the channel, shared code up to
 * the opening quote of the token, the token itself, and shared code from the closing quote on.
 * Everything after the head reaches the host through `post` alone, so it is the same for both
 * channels.
 */
#include "bridge/bridge_script.h"

namespace quarrow {
namespace {

// Each channel's head defines `post(text)`: a promise of the host's reply to the call `text`.
constexpr std::string_view kReplyingHandlerHead = R"js((() => {
  const handler = window.webkit.messageHandlers.quarrow;
  const post = handler.postMessage.bind(handler);
)js";

// Calls go out as "<tag> <call>"; the reply comes back as a message "<tag> <reply>".
constexpr std::string_view kTaggedMessagesHead = R"js((() => {
  const channel = window.chrome.webview;
  const send = channel.postMessage.bind(channel);
  const waiting = new Map();
  let lastTag = 0;
  channel.addEventListener("message", (event) => {
    const data = event.data;
    if (typeof data !== "string") return;
    const space = data.indexOf(" ");
    const tag = data.substring(0, space);
    const settle = waiting.get(tag);
    if (space < 1 || settle === undefined) return;
    waiting.delete(tag);
    settle(data.substring(space + 1));
  });
  const post = (text) => new Promise((resolve) => {
    lastTag += 1;
    const tag = String(lastTag);
    waiting.set(tag, resolve);
    send(tag + " " + text);
  });
)js";

// The JSON functions are captured here, so a page script that replaces them later does not change
// how calls are written and read. The text ends inside a string literal that the token fills.
constexpr std::string_view kScriptBeforeToken = R"js(  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const token = ")js";

// Character code 43 is "+": the reply "+[1]" makes invokeText resolve to the text "[1]" and invoke
// to the parsed array, while a "-" reply rejects with the parsed failure. `polling` keeps `listen`
// from opening a second `event:next` call. The loop ends when a batch leaves no listeners or when
// the call fails; after that only another `listen` restarts it. dispatch walks a copy of the
// listener set, since listeners may add or remove entries while they run.
constexpr std::string_view kScriptAfterToken = R"js(";
  // A reply is "+" and the result's JSON text, or "-" and the failure's.
  const invokeText = (operation, args) =>
    post(stringify({ token, operation, args: args === undefined ? null : args })).then((reply) => {
      if (reply.charCodeAt(0) === 43) return reply.substring(1);
      throw parse(reply.substring(1));
    });
  const invoke = (operation, args) => invokeText(operation, args).then((text) => parse(text));
  // Host events: one `event:next` call stays open while any listener is registered.
  const listeners = new Map();
  let polling = false;
  const dispatch = (batch) => {
    for (const { event, payload } of batch) {
      for (const listener of Array.from(listeners.get(event) || [])) {
        try {
          listener(payload);
        } catch (error) {
          console.error(error);
        }
      }
    }
  };
  const poll = () => {
    if (listeners.size === 0) {
      polling = false;
      return;
    }
    invoke("event:next").then((batch) => {
      dispatch(batch);
      poll();
    }, (reason) => {
      polling = false;
      console.error(reason);
    });
  };
  const listen = (event, listener) => {
    if (typeof event !== "string" || typeof listener !== "function") {
      throw new TypeError("listen(event: string, listener: function)");
    }
    const set = listeners.get(event) || new Set();
    set.add(listener);
    listeners.set(event, set);
    if (!polling) {
      polling = true;
      poll();
    }
    return () => {
      set.delete(listener);
      if (set.size === 0 && listeners.get(event) === set) listeners.delete(event);
    };
  };
  Object.defineProperty(window, "quarrowHost", {
    value: Object.freeze({ invoke, invokeText, listen }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
  window.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || event.detail > 1) return;
    const target = event.target instanceof Element ? event.target : null;
    const region = target && target.closest("[data-drag-region]");
    if (!region || target.closest("button, a, input, select, textarea, [data-no-drag]")) return;
    event.preventDefault();
    invoke("window:start_dragging").catch(() => {});
  }, true);
})();
)js";

}  // namespace

// The token is inserted without escaping, so it must not contain a quote, a backslash or a line
// break; hex digits meet that.
std::string bridge_script(std::string_view token, BridgeChannel channel) {
  std::string_view head = channel == BridgeChannel::kReplyingHandler ? kReplyingHandlerHead : kTaggedMessagesHead;
  std::string script;
  script.reserve(head.size() + kScriptBeforeToken.size() + token.size() + kScriptAfterToken.size());
  script.append(head).append(kScriptBeforeToken).append(token).append(kScriptAfterToken);
  return script;
}

}  // namespace quarrow
