#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quarrow {

// Shows the page's notifications on the desktop through the freedesktop notification service on the
// session bus, grants them to the app's own page only (every other origin and every other permission is
// denied), and on activation brings `window` to the front and tells the page, whose notification
// `onclick` then runs. Lives as long as the web view.
void connect_desktop_notifications(WebKitWebContext* context, WebKitWebView* web_view, GtkWindow* window);

}  // namespace quarrow
