#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "base/result.h"
#include "session/refresh_failure.h"
#include "session/session_state.h"

namespace quarrow {

// A restore of the saved session begun before the page asks for one, so that the renewal overlaps
// the window's start; the page's first restore takes its outcome instead of asking the server again.
class AheadRestore {
 public:
  using Outcome = Result<AuthUser, RefreshFailure>;

  // Before the restore's work is queued.
  void begin();
  // By the restore's work, with its outcome.
  void finish(Outcome outcome);
  // When the work could not be queued: the page's restore asks the server itself.
  void abandon();
  // Waits for a begun restore and takes its outcome, once; nothing when none was begun, or it was
  // abandoned or already taken.
  std::optional<Outcome> take();

 private:
  enum class Stage { kNone, kRunning, kFinished };

  std::mutex mutex_;
  std::condition_variable finished_;
  Stage stage_ = Stage::kNone;
  std::optional<Outcome> outcome_;
};

}  // namespace quarrow
