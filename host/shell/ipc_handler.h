#pragma once

#include <webkit2/webkit2.h>

#include "bridge/ipc_router.h"

namespace quarrow {

// Connects the page's script message handler to `router`; every message gets exactly one reply.
// `router` must outlive `manager`.
void connect_ipc_handler(WebKitUserContentManager* manager, WebKitWebView* web_view, IpcRouter& router);

}  // namespace quarrow
