/*
 * Supplies the default clock of AppState, clamping negative readings to 0 because the unsigned
 * result would otherwise wrap to a huge time.
 */
#include "session/app_state.h"

#include <chrono>

namespace quarrow {

std::uint64_t system_clock_seconds() {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace quarrow
