#pragma once

#include <string>
#include <string_view>

namespace quarrow {

// The name of the script message handler the bridge posts to.
inline constexpr std::string_view kIpcHandlerName = "quarrow";

// How the script's calls reach the host and their replies come back.
enum class BridgeChannel {
  // The message handler kIpcHandlerName, whose postMessage answers with a promise of the reply.
  kReplyingHandler,
  // One-way text messages on `window.chrome.webview`, each way: a call goes out tagged, as
  // split_tagged_call reads it, and its reply comes back with the same tag (tag_reply).
  kTaggedMessages,
};

// The script installed at document start in the app's top frame: `window.quarrowHost.invoke`,
// bound to the channel before any page script runs, and the drag-region handling.
// `token` is the per-process secret every call carries.
std::string bridge_script(std::string_view token, BridgeChannel channel);

}  // namespace quarrow
