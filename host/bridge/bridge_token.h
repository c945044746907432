#pragma once

#include <optional>
#include <string>

namespace quarrow {

// A fresh secret for the bridge script of one process: 32 random bytes as lower-case hex.
// nullopt when the system has no random source.
std::optional<std::string> random_bridge_token();

}  // namespace quarrow
