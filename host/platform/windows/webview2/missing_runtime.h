#pragma once

#include <string_view>

namespace quarrow::webview2 {

// What the user is told when the WebView2 runtime is not installed, and where it comes from.
inline constexpr std::string_view kMissingRuntimeTitle = "Quarrow";
inline constexpr std::string_view kRuntimeDownloadUrl = "https://developer.microsoft.com/microsoft-edge/webview2/";
inline constexpr std::string_view kMissingRuntimeMessage =
    "Quarrow needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.\n\n"
    "Get it from https://developer.microsoft.com/microsoft-edge/webview2/ and start Quarrow again.";

// Shows kMissingRuntimeMessage in a message box and returns once the user has closed it.
void tell_runtime_missing();

}  // namespace quarrow::webview2
