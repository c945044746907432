/*
 * Stores command handlers by exact name and encodes the failure of a call that ended in an
 * exception.
 */
#include "command/command_table.h"

namespace quarrow {

CommandOutcome unexpected_failure(bool as_command_error, std::string_view what) {
  std::string message = std::string("the call failed unexpectedly: ").append(what);
  if (!as_command_error) return CommandOutcome::failure(message);
  return CommandOutcome::failure({{"message", std::move(message)}, {"retryable", false}});
}

// A second handler under the same name replaces the first.
void CommandTable::add_handler(std::string name, Handler handler) {
  handlers_.insert_or_assign(std::move(name), std::move(handler));
}

// The pointer stays valid while other names are added, since map entries do not move.
const CommandTable::Handler* CommandTable::find(std::string_view name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace quarrow
