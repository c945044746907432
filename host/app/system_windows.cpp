/*
 * Binds the two system-specific parts of the start routine to the Windows credential vault and the
 * WebView2 window, whose result goes back to run_app unchanged.
 */
#include "app/system_parts.h"
#include "platform/windows/webview2/webview2_window.h"
#include "platform/windows/windows_credential_vault.h"

namespace quarrow {

std::unique_ptr<SessionVault> make_system_vault() { return std::make_unique<WindowsCredentialVault>(); }

Result<ShellExit> run_system_window(const CommandTable& commands, TaskRunner& runner, EventQueue& events,
                                    std::function<Result<void>()> start_again) {
  return run_webview2_window(commands, runner, events, std::move(start_again));
}

}  // namespace quarrow
