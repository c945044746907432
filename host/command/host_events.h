#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace quarrow {

// Where command bodies send events to the page (an event of the bridge contract and its payload).
// Callable from any thread; an event nobody is listening for may be dropped.
class HostEvents {
 public:
  virtual ~HostEvents() = default;
  virtual void emit(std::string_view event, nlohmann::ordered_json payload) = 0;
};

}  // namespace quarrow
