#include "app/system_parts.h"
#include "platform/windows/webview2/webview2_window.h"
#include "platform/windows/windows_credential_vault.h"

namespace quarrow {

std::unique_ptr<SessionVault> make_system_vault() { return std::make_unique<WindowsCredentialVault>(); }

Result<ShellExit> run_system_window(AppState&, CommandTable& commands, TaskRunner& runner, EventQueue& events) {
  // Composed without the updater and without restarting until host/update runs on Windows: the
  // page's update commands are not there, and its restart fails with this sentence.
  auto start_again = []() -> Result<void> { return failed("restarting is not available on Windows yet"); };
  return run_webview2_window(commands, runner, events, start_again);
}

}  // namespace quarrow
