#pragma once

#include "bridge/asset_store.h"
#include "platform/windows/webview2/com_objects.h"
#include "platform/windows/webview2/webview2_interfaces.h"

namespace quarrow::webview2 {

// Answers every request of the app's origin from `assets`, with the headers of every system's web
// view (asset_response_headers). `assets` must outlive `web_view`.
HRESULT serve_app_resources(ICoreWebView2* web_view, ComPtr<ICoreWebView2Environment> environment,
                            const AssetStore& assets);

}  // namespace quarrow::webview2
