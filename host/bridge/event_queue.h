#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command/command_table.h"
#include "command/host_events.h"

namespace quarrow {

// Carries host events to the page. The page's bridge script keeps one `event:next` call open
// while it has listeners; that call is answered with every queued event, [{event, payload}], as
// soon as there is one. Events wait in a queue of at most `capacity` (the oldest go first), and a
// new `event:next` answers an earlier open one with no events.
class EventQueue final : public HostEvents {
 public:
  using Reply = std::function<void(const CommandOutcome&)>;
  using MainLoopPost = std::function<void(std::function<void()>)>;

  explicit EventQueue(std::size_t capacity = 64);

  // Replies are handed to `post` to run on the main loop; until then events only queue.
  void attach(MainLoopPost post);

  // Any thread.
  void emit(std::string_view event, nlohmann::ordered_json payload) override;

  // The `event:next` operation; main loop.
  void next(Reply reply);

 private:
  nlohmann::ordered_json take_batch();  // with mutex_ held

  const std::size_t capacity_;
  std::mutex mutex_;
  MainLoopPost post_;
  std::deque<nlohmann::ordered_json> queued_;
  std::optional<Reply> open_call_;
};

}  // namespace quarrow
