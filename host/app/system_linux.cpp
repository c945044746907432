/*
 * Binds the two system-specific parts of the start routine to the Secret Service vault and the
 * shell window, passing the restart callback on by move.
 */
#include "app/system_parts.h"
#include "platform/linux/secret_service_vault.h"
#include "shell/shell_window.h"

namespace quarrow {

std::unique_ptr<SessionVault> make_system_vault() { return std::make_unique<SecretServiceVault>(); }

Result<ShellExit> run_system_window(const CommandTable& commands, TaskRunner& runner, EventQueue& events,
                                    std::function<Result<void>()> start_again) {
  return run_shell(commands, runner, events, std::move(start_again));
}

}  // namespace quarrow
