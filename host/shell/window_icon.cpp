#include "shell/window_icon.h"

#include <cairo.h>
#include <gdk/gdk.h>

#include <numbers>

namespace quarrow {
namespace {

constexpr int kIconSize = 32;

void rounded_square(cairo_t* cr, double x, double y, double size, double radius) {
  constexpr double kQuarter = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + size - radius, y + radius, radius, -kQuarter, 0);
  cairo_arc(cr, x + size - radius, y + size - radius, radius, 0, kQuarter);
  cairo_arc(cr, x + radius, y + size - radius, radius, kQuarter, 2 * kQuarter);
  cairo_arc(cr, x + radius, y + radius, radius, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

}  // namespace

GdkPixbuf* create_window_icon() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize);
  cairo_t* cr = cairo_create(surface);

  // #f3c900 tile with a dark ring and tail: a "Q" mark.
  rounded_square(cr, 0, 0, kIconSize, 7);
  cairo_set_source_rgb(cr, 0xf3 / 255.0, 0xc9 / 255.0, 0x00 / 255.0);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0x11 / 255.0, 0x11 / 255.0, 0x11 / 255.0);
  cairo_set_line_width(cr, 3.5);
  cairo_arc(cr, 15, 15, 8, 0, 2 * std::numbers::pi);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 19, 19);
  cairo_line_to(cr, 25, 25);
  cairo_stroke(cr);

  cairo_destroy(cr);
  GdkPixbuf* icon = gdk_pixbuf_get_from_surface(surface, 0, 0, kIconSize, kIconSize);
  cairo_surface_destroy(surface);
  return icon;
}

}  // namespace quarrow
