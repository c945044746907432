#pragma once

#include <webkit2/webkit2.h>

#include "bridge/asset_store.h"

namespace quarrow {

// Serves the embedded interface under the app's URI scheme, with its content security policy.
// `assets` must outlive `context`.
void register_app_scheme(WebKitWebContext* context, const AssetStore& assets);

}  // namespace quarrow
