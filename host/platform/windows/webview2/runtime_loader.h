#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "platform/windows/webview2/com_objects.h"
#include "platform/windows/webview2/runtime_location.h"
#include "platform/windows/webview2/webview2_interfaces.h"

namespace quarrow::webview2 {

// The installed runtime the registry names (per-machine, 32-bit view included, and per-user),
// or nullopt when there is none.
std::optional<RuntimeLocation> find_installed_runtime();

using EnvironmentCreated = std::function<void(HRESULT result, ICoreWebView2Environment* environment)>;

// Loads the runtime's client DLL and starts creating an environment whose browser keeps its data in
// `user_data_folder`; `created` runs later, on this thread's message loop. Fails when the DLL
// cannot be loaded or refuses to start.
Result<void> create_environment(const RuntimeLocation& runtime, const std::wstring& user_data_folder,
                                ICoreWebView2EnvironmentOptions* options, EnvironmentCreated created);

}  // namespace quarrow::webview2
