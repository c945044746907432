#pragma once

#include <webkit2/webkit2.h>

#include "bridge/desktop_requests.h"

namespace quarrow {

// Routes the web view's downloads (where to save them) and its file fields (which image to open)
// through `requests`; a download or a file field of any other page is cancelled. `requests` must
// outlive the web view's event loop.
void connect_page_files(WebKitWebContext* context, WebKitWebView* web_view, DesktopRequests& requests);

}  // namespace quarrow
