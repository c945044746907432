#pragma once

// Windows only.
#include <windows.h>

#include "bridge/ipc_router.h"

namespace quarrow::webview2 {

// The window operations the page may call, in whole physical pixels (the process is aware of each
// monitor's DPI), plus the app version: the same operations as on every system.
void add_window_operations(IpcRouter& router, HWND window);

}  // namespace quarrow::webview2
