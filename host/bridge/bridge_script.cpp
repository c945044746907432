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
  Object.defineProperty(window, "quarrowHost", {
    value: Object.freeze({ invoke }),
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
