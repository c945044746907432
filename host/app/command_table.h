#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/arguments.h"

namespace quarrow {

struct AppState;

// A settled call: `json` is the encoded success value when `ok`, else the encoded failure value.
// Objects keep the order in which their members were written.
struct CommandOutcome {
  bool ok;
  std::string json;

  static CommandOutcome success(const nlohmann::ordered_json& value) { return {true, value.dump()}; }
  static CommandOutcome failure(const nlohmann::ordered_json& value) { return {false, value.dump()}; }
};

// The page's commands by exact (case-sensitive) name. Bodies run on worker threads and may block.
class CommandTable {
 public:
  using Handler = std::function<CommandOutcome(const nlohmann::json& arguments, AppState& state)>;

  // Registers a command whose arguments are decoded by `Arguments::decode(ArgumentReader&)` before
  // `body(arguments, state)` runs; a decoding failure rejects the call and the body never runs.
  template <typename Arguments, typename Body>
  void add(std::string name, Body body) {
    std::string command = name;
    add_handler(std::move(name), [command, body = std::move(body)](const nlohmann::json& arguments,
                                                                    AppState& state) -> CommandOutcome {
      std::optional<Arguments> decoded;
      try {
        ArgumentReader reader(command, arguments);
        decoded.emplace(Arguments::decode(reader));
      } catch (const ArgumentError& error) {
        return CommandOutcome::failure(error.what());
      }
      return body(*decoded, state);
    });
  }

  void add_handler(std::string name, Handler handler);

  // nullptr when no command has exactly this name.
  const Handler* find(std::string_view name) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

// Arguments of a command that takes none: any argument object, or none, is accepted.
struct NoArguments {
  static NoArguments decode(const ArgumentReader&) { return {}; }
};

}  // namespace quarrow
