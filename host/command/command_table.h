#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "command/arguments.h"

namespace quarrow {

// Decodes the arguments of the call `Call` (a record of the bridge contract); the failure names
// the first missing or mistyped argument and the call.
template <typename Call>
Result<Call> decode_call(const nlohmann::json& arguments) {
  try {
    ArgumentReader reader(Call::kName, arguments);
    return Call::decode(reader);
  } catch (const ArgumentError& error) {
    return failed(std::string(error.what()));
  }
}

// A settled call: `json` is the encoded success value when `ok`, else the encoded failure value.
// Objects keep the order in which their members were written.
struct CommandOutcome {
  bool ok;
  std::string json;

  static CommandOutcome success(const nlohmann::ordered_json& value) { return {true, value.dump()}; }
  static CommandOutcome failure(const nlohmann::ordered_json& value) { return {false, value.dump()}; }
};

// "the call failed unexpectedly: <what>", as text or as a CommandError that is not retryable.
CommandOutcome unexpected_failure(bool as_command_error, std::string_view what);

// The page's commands by exact (case-sensitive) name. Bodies run on worker threads and may block;
// they capture what they work on when they are registered.
class CommandTable {
 public:
  using Handler = std::function<CommandOutcome(const nlohmann::json& arguments)>;

  // Registers the command `Call::kName`, whose arguments `Call::decode(ArgumentReader&)` decodes
  // before `body(call)` runs; a decoding failure rejects the call and the body never runs.
  // A body that throws fails the call in the command's failure shape.
  template <typename Call, typename Body>
  void add(Body body) {
    add_handler(std::string(Call::kName), [body = std::move(body)](const nlohmann::json& arguments) -> CommandOutcome {
      auto call = decode_call<Call>(arguments);
      if (!call) return CommandOutcome::failure(call.error());
      try {
        return body(*call);
      } catch (const std::exception& error) {
        return unexpected_failure(Call::kFailsWithCommandError, error.what());
      } catch (...) {
        return unexpected_failure(Call::kFailsWithCommandError, "unknown error");
      }
    });
  }

  void add_handler(std::string name, Handler handler);

  // nullptr when no command has exactly this name.
  const Handler* find(std::string_view name) const;

  std::size_t size() const { return handlers_.size(); }

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace quarrow
