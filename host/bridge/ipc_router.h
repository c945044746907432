#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command/command_table.h"
#include "bridge/permissions.h"
#include "bridge/task_runner.h"

namespace quarrow {

// Routes the page's calls. Runs on the main loop: checks where the call came from and whether
// the window may make it, answers shell operations in place and starts every command as its own
// task, handing its reply back to the main loop. Every call gets exactly one reply, unless the
// main loop drops it because the window has closed.
class IpcRouter {
 public:
  using Reply = std::function<void(const CommandOutcome&)>;
  using ShellOperation = std::function<CommandOutcome(const nlohmann::json& arguments)>;
  // Answers later, on the main loop, by calling the reply exactly once.
  using DeferredShellOperation = std::function<void(const nlohmann::json& arguments, Reply reply)>;
  using MainLoopPost = std::function<void(std::function<void()>)>;

  IpcRouter(std::string token, PermissionSet permissions, const CommandTable& commands, TaskRunner& runner,
            MainLoopPost post_to_main_loop);

  // Operations that touch the window run on the main loop, synchronously.
  void add_shell_operation(std::string name, ShellOperation operation);
  void add_deferred_shell_operation(std::string name, DeferredShellOperation operation);

  // The operation `Call::kName` of the bridge contract, answered in place from its decoded
  // arguments; a decoding failure rejects the call before `operation` runs.
  template <typename Call, typename Operation>
  void add_operation(Operation operation) {
    add_shell_operation(std::string(Call::kName), [operation = std::move(operation)](const nlohmann::json& arguments) {
      auto call = decode_call<Call>(arguments);
      return call ? operation(*call) : CommandOutcome::failure(call.error());
    });
  }

  // As add_operation, for an operation that replies later on the main loop.
  template <typename Call, typename Operation>
  void add_deferred_operation(Operation operation) {
    add_deferred_shell_operation(std::string(Call::kName), [operation = std::move(operation)](
                                                                const nlohmann::json& arguments, Reply reply) {
      auto call = decode_call<Call>(arguments);
      if (!call) return reply(CommandOutcome::failure(call.error()));
      operation(*call, std::move(reply));
    });
  }

  // `message` is the page's call as sent by the bridge script; `page_uri` the sending page.
  void handle(std::string_view message, std::string_view page_uri, Reply reply);

 private:
  const std::string token_;
  const PermissionSet permissions_;
  const CommandTable& commands_;
  TaskRunner& runner_;
  const MainLoopPost post_to_main_loop_;
  std::map<std::string, DeferredShellOperation, std::less<>> shell_operations_;
};

}  // namespace quarrow
