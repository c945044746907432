#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quarrow {

// A rectangle in whole physical pixels of the desktop.
struct PhysicalRect {
  int x;
  int y;
  int width;
  int height;
};

// What `window:current_monitor` answers about the monitor that holds the window.
struct MonitorDescription {
  std::optional<std::string> name;
  double scale_factor;
  PhysicalRect bounds;
  PhysicalRect work_area;
};

// The page's shapes: {"x", "y"}, {"width", "height"} and the MonitorInfo of the bridge contract.
nlohmann::json physical_position(int x, int y);
nlohmann::json physical_size(int width, int height);
nlohmann::json monitor_info(const MonitorDescription& monitor);

}  // namespace quarrow
