#include "app/start.h"

#include <iostream>
#include <string>
#include <variant>

#include "api/http_client.h"
#include "app/api_base_url.h"
#include "app/app_state.h"
#include "app/build_config.h"
#include "app/commands.h"
#include "session/secret_service_vault.h"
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
  if (const auto* reason = std::get_if<std::string_view>(&base_url)) {
    return fail("QUARROW_API_URL must be a valid secure API endpoint: \"" + std::string(*reason) + "\"");
  }
  auto client = HttpClient::create({.extra_root_pem = std::string(kBuildExtraRootCaPem)});
  if (const auto* error = std::get_if<std::string>(&client)) {
    return fail("could not initialize the Quarrow API client: " + *error);
  }

  AppState state(std::get<Url>(std::move(base_url)), std::get<std::unique_ptr<HttpClient>>(std::move(client)),
                 std::make_unique<SecretServiceVault>());
  CommandTable commands = build_command_table();
  if (auto error = run_shell(state, commands)) {
    return fail("error while running Quarrow: " + *error);
  }
  return 0;
}

}  // namespace quarrow
