#include "app/start.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "api/api_base_url.h"
#include "api/http_client.h"
#include "app/build_config.h"
#include "app/commands.h"
#include "bridge/event_queue.h"
#include "bridge/task_runner.h"
#include "platform/linux/secret_service_vault.h"
#include "session/app_state.h"
#include "shell/shell_window.h"

namespace quarrow {
namespace {

int fail(std::string_view message) {
  std::cerr << message << '\n';
  return kStartFailureExitStatus;
}

}  // namespace

int run_app() {
  auto base_url = validate_api_base_url(kBuildApiUrl);
  if (!base_url) {
    return fail("QUARROW_API_URL must be a valid secure API endpoint: \"" + std::string(base_url.error()) + "\"");
  }
  auto client = HttpClient::create({.extra_root_pem = std::string(kBuildExtraRootCaPem)});
  if (!client) return fail("could not initialize the Quarrow API client: " + client.error());

  AppState state(std::move(*base_url), std::move(*client), std::make_unique<SecretServiceVault>());
  CommandTable commands = build_command_table(state);
  EventQueue events;
  TaskRunner runner;
  auto ended = run_shell(commands, runner, events);
  if (!ended) return fail("error while running Quarrow: " + ended.error());
  if (*ended == ShellExit::kCommandsStillRunning) {
    // A command stalled past the grace period still uses the state: end without tearing it down.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}

}  // namespace quarrow
