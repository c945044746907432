#pragma once

#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

namespace quarrow::demo::testing {

// Unix seconds of a "YYYY-MM-DDTHH:MM:SSZ" text.
inline std::int64_t unix_seconds_of(const nlohmann::json& text) {
  std::tm parts{};
  strptime(text.get<std::string>().c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts);
  return timegm(&parts);
}

}  // namespace quarrow::demo::testing
