/*
 * Hands one restore outcome from the thread that produces it to the thread that asks for it,
 * through a stage and an optional value guarded by one mutex.
 */
#include "session/ahead_restore.h"

#include <utility>

namespace quarrow {

void AheadRestore::begin() {
  std::lock_guard lock(mutex_);
  stage_ = Stage::kRunning;
  outcome_.reset();
}

void AheadRestore::finish(Outcome outcome) {
  {
    std::lock_guard lock(mutex_);
    stage_ = Stage::kFinished;
    outcome_ = std::move(outcome);
  }
  finished_.notify_all();
}

void AheadRestore::abandon() {
  {
    std::lock_guard lock(mutex_);
    stage_ = Stage::kNone;
    outcome_.reset();
  }
  finished_.notify_all();
}

std::optional<AheadRestore::Outcome> AheadRestore::take() {
  std::unique_lock lock(mutex_);
  // Only kRunning blocks, so each begin() needs a finish() or abandon() after it, or this wait
  // never ends.
  finished_.wait(lock, [this] { return stage_ != Stage::kRunning; });
  stage_ = Stage::kNone;
  return std::exchange(outcome_, std::nullopt);
}

}  // namespace quarrow
