/*
 * Decodes the embedded PNG files into a list of pixbufs for the window, in the order they are
 * embedded.
 */
#include "shell/window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/window_icon_pngs.h"

namespace quarrow {
namespace {

GdkPixbuf* decode_png(std::string_view png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  const bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  // Closing reports a truncated image, so both steps must succeed. The loader owns the pixbuf it
  // returns, hence the extra reference before the loader goes.
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf != nullptr) g_object_ref(pixbuf);
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

GList* create_window_icons() {
  GList* icons = nullptr;
  for (std::string_view png : window_icon_pngs()) {
    // An image that fails to decode is left out; if all fail the list is null, which is GLib's
    // empty list.
    if (GdkPixbuf* icon = decode_png(png)) icons = g_list_append(icons, icon);
  }
  return icons;
}

}  // namespace quarrow
