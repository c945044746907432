#pragma once

#include <glib.h>

namespace quarrow {

// The window icon at every embedded size, as a list of GdkPixbuf. The caller owns the list and
// its references.
GList* create_window_icons();

}  // namespace quarrow
