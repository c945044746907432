#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace quarrow {

// The 32 x 32 RGBA window icon in the brand yellow. The caller owns the reference.
GdkPixbuf* create_window_icon();

}  // namespace quarrow
