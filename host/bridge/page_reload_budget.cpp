/*
 * Keeps the times of recent ends in a sliding window and compares their number with the limit.
 */
#include "bridge/page_reload_budget.h"

namespace quarrow {

PageReloadBudget::PageReloadBudget(std::size_t limit, Clock::duration period) : limit_(limit), period_(period) {}

bool PageReloadBudget::allows_reload_after_end_at(Clock::time_point now) {
  while (!recent_ends_.empty() && now - recent_ends_.front() >= period_) recent_ends_.pop_front();
  recent_ends_.push_back(now);
  // With a limit of 3 and 60 seconds, ends at 0, 10 and 20 give true, true, false; an end that was
  // refused still counts.
  return recent_ends_.size() < limit_;
}

}  // namespace quarrow
