/*
 * Builds the JSON objects that describe positions, sizes and monitors to the page.
 */
#include "bridge/window_geometry.h"

namespace quarrow {

// The JSON library reads a braced list of pairs that each start with a string as an object, so (1,
// 2) gives {"x": 1, "y": 2}.
nlohmann::json physical_position(int x, int y) { return {{"x", x}, {"y", y}}; }

nlohmann::json physical_size(int width, int height) { return {{"width", width}, {"height", height}}; }

nlohmann::json monitor_info(const MonitorDescription& monitor) {
  const PhysicalRect& bounds = monitor.bounds;
  const PhysicalRect& work = monitor.work_area;
  // A monitor without a name keeps the "name" key, with null as its value.
  return {
      {"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
      {"scaleFactor", monitor.scale_factor},
      {"position", physical_position(bounds.x, bounds.y)},
      {"size", physical_size(bounds.width, bounds.height)},
      {"workArea", {{"position", physical_position(work.x, work.y)}, {"size", physical_size(work.width, work.height)}}},
  };
}

}  // namespace quarrow
