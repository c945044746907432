#pragma once

#include <string>
#include <string_view>

namespace quarrow {

// The name of the script message handler the bridge posts to.
inline constexpr std::string_view kIpcHandlerName = "quarrow";

// The script installed at document start in the app's top frame: `window.quarrowHost.invoke`,
// bound to the message handler before any page script runs, and the drag-region handling.
// `token` is the per-process secret every call carries.
std::string bridge_script(std::string_view token);

}  // namespace quarrow
