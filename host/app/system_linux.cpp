#include <filesystem>

#include "app/build_config.h"
#include "app/system_parts.h"
#include "base/version.h"
#include "platform/linux/secret_service_vault.h"
#include "session/authentication.h"
#include "shell/shell_window.h"
#include "update/process_control.h"
#include "update/updater.h"
#include "update/updater_operations.h"

namespace quarrow {

std::unique_ptr<SessionVault> make_system_vault() { return std::make_unique<SecretServiceVault>(); }

Result<ShellExit> run_system_window(AppState& state, CommandTable& commands, TaskRunner& runner, EventQueue& events) {
  // Without a known path an installation and a restart fail; the program itself runs on.
  InstalledProgram installed = find_installed_program();
  const std::filesystem::path program = installed.path;
  Updater updater(*state.http_client, {.feed_url = std::string(kBuildUpdateFeedUrl),
                                       .public_key = std::string(kBuildUpdaterPublicKey),
                                       .running_version = std::string(kVersion),
                                       .executable = program,
                                       .started_from = installed.identity});
  add_updater_operations(commands, updater, events);
  // The new program starts only once no refresh is in flight, and this one refreshes no more: the
  // token the new one reads is the last one issued.
  auto start_again = [&state, &program]() -> Result<void> {
    if (auto startable = check_startable(program); !startable) return startable;
    if (!stop_refreshes(state, kRefreshSettleLimit)) return failed("the session is still being renewed");
    auto started = start_program(program);
    if (!started) resume_refreshes(state);
    return started;
  };
  return run_shell(commands, runner, events, start_again);
}

}  // namespace quarrow
