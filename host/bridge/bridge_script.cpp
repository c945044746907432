#include "bridge/bridge_script.h"

namespace quarrow {
namespace {

constexpr std::string_view kScriptBeforeToken = R"js((() => {
  const handler = window.webkit.messageHandlers.quarrow;
  const post = handler.postMessage.bind(handler);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const token = ")js";

constexpr std::string_view kScriptAfterToken = R"js(";
  const invoke = (operation, args) =>
    post(stringify({ token, operation, args: args === undefined ? null : args })).then((reply) => {
      const value = parse(reply.substring(1));
      if (reply.charCodeAt(0) === 43) return value;
      throw value;
    });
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
    value: Object.freeze({ invoke, listen }),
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

std::string bridge_script(std::string_view token) {
  std::string script;
  script.reserve(kScriptBeforeToken.size() + token.size() + kScriptAfterToken.size());
  script.append(kScriptBeforeToken).append(token).append(kScriptAfterToken);
  return script;
}

}  // namespace quarrow
