/*
 * Feeds PageReloadBudget made-up times at which the page ended and compares its answers. An end is
 * refused a reload when it comes less than 60 seconds after the end two before it: with ends at 0
 * and 30, one at 59 is refused and one at 60 is allowed.
 */
#include "bridge/page_reload_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow {
namespace {

using std::chrono::seconds;

struct Case {
  std::string name;
  std::vector<int> ends_at_seconds;
  std::vector<bool> reloads;  // one per end
};

TEST(PageReloadBudget, ReloadsUntilThePageEndsThreeTimesWithinAMinute) {
  const std::vector<Case> cases = {
      {"one end", {0}, {true}},
      {"three ends within a minute", {0, 20, 40}, {true, true, false}},
      {"three quick ends", {0, 0, 0}, {true, true, false}},
      {"the first end leaves the minute just in time", {0, 30, 60}, {true, true, true}},
      {"the third end a second short of that", {0, 30, 59}, {true, true, false}},
      {"an end every half hour all day", {0, 1800, 3600, 5400, 7200, 9000}, {true, true, true, true, true, true}},
      {"a burst after a quiet hour", {0, 3600, 3601, 3602}, {true, true, true, false}},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh budget, because earlier ends count towards later answers.
    PageReloadBudget budget;
    const auto start = PageReloadBudget::Clock::time_point{} + std::chrono::hours(1);
    std::vector<bool> reloads;
    for (int at : c.ends_at_seconds) reloads.push_back(budget.allows_reload_after_end_at(start + seconds(at)));
    EXPECT_EQ(reloads, c.reloads) << c.name;
  }
}

}  // namespace
}  // namespace quarrow
