/*
 * Takes a call from the page through checks in a fixed order: its form, then the page's origin and
 * the token, then the permission. Shell operations are started on the calling thread, while
 * commands from the table go to the task runner and have their outcome posted back to the main
 * loop.
 */
#include "bridge/ipc_router.h"

#include <exception>
#include <memory>

#include <openssl/crypto.h>

#include "bridge/app_origin.h"
#include "bridge/ipc_message.h"

namespace quarrow {
namespace {

// CRYPTO_memcmp reads a single length from both buffers, so the sizes must match first; its
// running time does not depend on where the contents differ.
bool same_token(std::string_view expected, std::string_view given) {
  return expected.size() == given.size() && CRYPTO_memcmp(expected.data(), given.data(), given.size()) == 0;
}

// Turns a std::exception into a failed outcome, so that the page's call still gets a reply.
template <typename Run>
CommandOutcome settle(Run&& run) {
  try {
    return run();
  } catch (const std::exception& error) {
    return CommandOutcome::failure(std::string("the call failed unexpectedly: ") + error.what());
  }
}

}  // namespace

IpcRouter::IpcRouter(std::string token, PermissionSet permissions, const CommandTable& commands, TaskRunner& runner,
                     MainLoopPost post_to_main_loop)
    : token_(std::move(token)),
      permissions_(std::move(permissions)),
      commands_(commands),
      runner_(runner),
      post_to_main_loop_(std::move(post_to_main_loop)) {}

void IpcRouter::add_shell_operation(std::string name, ShellOperation operation) {
  // Wrapping an immediate operation as a deferred one lets a single map, and a single branch in
  // `handle`, serve both kinds.
  add_deferred_shell_operation(std::move(name), [operation = std::move(operation)](const nlohmann::json& arguments,
                                                                                   Reply reply) {
    reply(settle([&] { return operation(arguments); }));
  });
}

void IpcRouter::add_deferred_shell_operation(std::string name, DeferredShellOperation operation) {
  // Registering a name again replaces its earlier operation.
  shell_operations_.insert_or_assign(std::move(name), std::move(operation));
}

void IpcRouter::handle(std::string_view message, std::string_view page_uri, Reply reply) {
  std::optional<IpcMessage> call = parse_ipc_message(message);
  if (!call) {
    reply(CommandOutcome::failure("malformed call"));
    return;
  }
  if (!is_app_uri(page_uri) || !same_token(token_, call->token)) {
    reply(CommandOutcome::failure("calls are accepted only from the app's own page"));
    return;
  }
  // This comes before both lookups, so an unknown command without permission is reported as not
  // allowed rather than not found.
  if (!permissions_.allows(call->operation)) {
    reply(CommandOutcome::failure(call->operation + " not allowed: the window has no permission for it"));
    return;
  }
  // Shell operations are looked up first, so one hides a table command of the same name.
  if (auto operation = shell_operations_.find(call->operation); operation != shell_operations_.end()) {
    operation->second(call->arguments, std::move(reply));
    return;
  }
  const CommandTable::Handler* handler = commands_.find(call->operation);
  if (handler == nullptr) {
    reply(CommandOutcome::failure("command " + call->operation + " not found"));
    return;
  }
  // The reply is moved along, never copied, so that it is destroyed on the main loop, where the
  // page's reply objects live, whether it is called or dropped.
  auto shared_reply = std::make_shared<Reply>(std::move(reply));
  // The task holds a bare pointer to the handler, which must stay valid until the task has run. It
  // takes its own copy of `post`, so it does not use the router itself.
  auto started = runner_.run([handler, post = post_to_main_loop_, arguments = std::move(call->arguments),
                              shared_reply]() mutable {
    auto outcome = std::make_shared<CommandOutcome>(settle([&] { return (*handler)(arguments); }));
    post([reply = std::move(shared_reply), outcome] { (*reply)(*outcome); });
  });
  // The task received a copy of the shared pointer, so the reply can still be called here when the
  // runner refuses the task.
  if (!started) (*shared_reply)(CommandOutcome::failure("Could not start " + call->operation + ": " + started.error()));
}

}  // namespace quarrow
