#pragma once

#include <span>
#include <string_view>

namespace quarrow {

// The window icon at several sizes, as PNG files rendered at build time from the installed icon's
// SVG; defined by the generated source of the quarrow_window_icon_pngs library.
std::span<const std::string_view> window_icon_pngs();

}  // namespace quarrow
