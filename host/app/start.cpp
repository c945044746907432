#include "app/start.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "api/api_base_url.h"
#include "api/http_client.h"
#include "app/build_config.h"
#include "app/commands.h"
#include "app/system_parts.h"
#include "base/version.h"
#include "bridge/event_queue.h"
#include "bridge/task_runner.h"
#include "command/bridge_contract.h"
#include "session/app_state.h"
#include "session/authentication.h"
#include "update/process_control.h"
#include "update/updater.h"
#include "update/updater_operations.h"

namespace quarrow {
namespace {

// How long the end of the program and a restart wait for a refresh in flight: longer than a refresh
// can take, its request's whole time limit and the credential store's calls.
constexpr std::chrono::seconds kRefreshSettleLimit{30};

int fail(std::string_view message) {
  std::cerr << message << '\n';
  return kStartFailureExitStatus;
}

Result<Url> checked_base_url() {
  auto base_url = validate_api_base_url(kBuildApiUrl);
  if (!base_url) {
    return failed("QUARROW_API_URL must be a valid secure API endpoint: \"" + std::string(base_url.error()) + "\"");
  }
  return std::move(*base_url);
}

Result<std::unique_ptr<HttpClient>> make_client() {
  auto client = HttpClient::create({.extra_root_pem = std::string(kBuildExtraRootCaPem)});
  if (!client) return failed("could not initialize the Quarrow API client: " + client.error());
  return std::move(*client);
}

}  // namespace

int answer_self_check() {
  auto base_url = checked_base_url();
  if (!base_url) return fail(base_url.error());
  if (auto client = make_client(); !client) return fail(client.error());
  std::cout << kSelfCheckAnswer << kVersion << std::endl;
  return 0;
}

int run_app() {
  auto base_url = checked_base_url();
  if (!base_url) return fail(base_url.error());
  auto client = make_client();
  if (!client) return fail(client.error());

  EventQueue events;
  AppState state(std::move(*base_url), std::move(*client), make_system_vault());
  state.session_ended = [&events](std::string_view message) {
    events.emit(contract::kSessionEndedEvent, {{"message", message}});
  };
  // Without a known path an installation and a restart fail; the program itself runs on.
  InstalledProgram installed = find_installed_program();
  Updater updater(*state.http_client, {.feed_url = std::string(kBuildUpdateFeedUrl),
                                       .public_key = std::string(kBuildUpdaterPublicKey),
                                       .running_version = std::string(kVersion),
                                       .executable = installed.path,
                                       .started_from = installed.identity});
  CommandTable commands = build_command_table(state);
  add_updater_operations(commands, updater, events);
  TaskRunner runner;
  // The saved session is renewed while the window and its page start.
  state.ahead_restore.begin();
  if (!runner.run([&state] { state.ahead_restore.finish(refresh_session(state)); })) state.ahead_restore.abandon();
  // The new program starts only once no refresh is in flight, and this one refreshes no more: the
  // token the new one reads is the last one issued.
  auto start_again = [&state, &updater]() -> Result<void> {
    const ProgramStart start = updater.new_version_start();
    if (auto startable = check_startable(start.program); !startable) return startable;
    if (!stop_refreshes(state, kRefreshSettleLimit)) return failed("the session is still being renewed");
    auto started = start_program(start);
    if (!started) resume_refreshes(state);
    return started;
  };
  auto ended = run_system_window(commands, runner, events, start_again);
  // The window is gone; a refresh still in flight may yet store the token it rotates.
  (void)stop_refreshes(state, kRefreshSettleLimit);
  if (!ended) return fail("error while running Quarrow: " + ended.error());
  if (*ended == ShellExit::kCommandsStillRunning) {
    // A command stalled past the grace period still uses the state: end without tearing it down.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}

}  // namespace quarrow
