#pragma once

#include <string_view>

namespace quarrow {

// The page is served from its own URI scheme; nothing else is ever loaded into the window.
inline constexpr std::string_view kAppScheme = "quarrow";
inline constexpr std::string_view kAppOrigin = "quarrow://app";
inline constexpr std::string_view kAppStartUri = "quarrow://app/index.html";

// The page reaches no server: host calls go through the script message handler, not the network.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self' quarrow:; "
    "connect-src 'none'; "
    "font-src 'self'; "
    "img-src 'self' data: blob:; "
    "object-src 'none'; "
    "script-src 'self'; "
    "worker-src blob:; "
    "style-src 'self' 'unsafe-inline'; "
    "frame-ancestors 'none'; "
    "base-uri 'none'; "
    "form-action 'none'";

// True when `uri` is a page of the app's own origin.
bool is_app_uri(std::string_view uri);

// The path that an app URI asks for, without its query and fragment: "quarrow://app/a.js?v=1#x"
// gives "/a.js", "quarrow://app" gives "/". `uri` must be an app URI (is_app_uri).
std::string_view app_uri_path(std::string_view uri);

// True when `uri` is a blob: URL that a page of the app's own origin made.
bool is_app_blob_uri(std::string_view uri);

}  // namespace quarrow
