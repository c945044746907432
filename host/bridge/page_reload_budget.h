#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace quarrow {

// Decides what the window does when the process that runs its page ends unasked (a crash, or the
// system ending it for memory): load the page again, so that a window left open all day comes
// back on its own, unless the page's process has already ended `limit` times within `period`, in
// which case loading it again would only repeat the failure.
class PageReloadBudget final {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::size_t kDefaultLimit = 3;
  static constexpr std::chrono::seconds kDefaultPeriod{60};

  explicit PageReloadBudget(std::size_t limit = kDefaultLimit, Clock::duration period = kDefaultPeriod);

  // Records an end at `now`; true when the page is to be loaded again.
  bool allows_reload_after_end_at(Clock::time_point now);

 private:
  const std::size_t limit_;
  const Clock::duration period_;
  std::deque<Clock::time_point> recent_ends_;
};

}  // namespace quarrow
