/*
 * Tells the user in a blocking message box that the WebView2 runtime is missing.
 */
#include "platform/windows/webview2/missing_runtime.h"

#include <windows.h>

#include <string>

#include "platform/windows/webview2/wide_text.h"

namespace quarrow::webview2 {

// The message spells the address out again, so the build stops if the two texts differ.
static_assert(kMissingRuntimeMessage.find(kRuntimeDownloadUrl) != std::string_view::npos);

void tell_runtime_missing() {
  std::wstring message = to_wide(kMissingRuntimeMessage);
  std::wstring title = to_wide(kMissingRuntimeTitle);
  MessageBoxW(nullptr, message.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace quarrow::webview2
