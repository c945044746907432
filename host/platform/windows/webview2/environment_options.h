#pragma once

#include "platform/windows/webview2/com_objects.h"
#include "platform/windows/webview2/webview2_interfaces.h"

namespace quarrow::webview2 {

// The options the environment is created with: the app's URI scheme registered as a secure scheme
// with an authority ("quarrow://app"), whose requests the window answers through
// WebResourceRequested. Everything else is left at the runtime's defaults.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options();

}  // namespace quarrow::webview2
