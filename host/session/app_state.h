#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "api/http_client.h"
#include "api/url.h"
#include "base/guarded.h"
#include "session/ahead_restore.h"
#include "session/session_state.h"
#include "session/session_vault.h"

namespace quarrow {

// Whole Unix seconds of the system clock; a clock set before 1970 reads 0.
std::uint64_t system_clock_seconds();

// The host's one shared state, handed to every command. Only `session`, `refresh_lock` and
// `ahead_restore` change after start-up; take refresh_lock before session, and never hold `session`
// across a network or credential-store call. `ahead_restore` guards itself; never wait on it holding
// either.
struct AppState {
  using Clock = std::function<std::uint64_t()>;

  AppState(Url base_url, std::unique_ptr<HttpClient> client, std::unique_ptr<SessionVault> vault,
           Clock clock = system_clock_seconds)
      : api_base_url(std::move(base_url)),
        http_client(std::move(client)),
        session_vault(std::move(vault)),
        now_seconds(std::move(clock)) {}

  const Url api_base_url;
  const std::unique_ptr<HttpClient> http_client;
  const std::unique_ptr<SessionVault> session_vault;
  const Clock now_seconds;
  Guarded<std::optional<SessionState>> session;
  std::mutex refresh_lock;
  // Set under refresh_lock when the process is about to end: no refresh may start after it.
  bool refreshes_stopped = false;
  // The saved session's renewal begun at start-up, whose outcome the page's first restore takes.
  AheadRestore ahead_restore;
  // Told, from the command's thread, when a command's refresh ends the signed-in session (the server
  // refused to renew it), with the refusal's text. Set at start-up, before any command runs.
  std::function<void(std::string_view message)> session_ended = [](std::string_view) {};
};

}  // namespace quarrow
