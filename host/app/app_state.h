#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "api/http_client.h"
#include "api/url.h"
#include "app/guarded.h"
#include "session/session_state.h"

namespace quarrow {

// The host's one shared state, handed to every command. Only `session` and `refresh_lock` change
// after start-up; take them in the order refresh_lock, then session.
struct AppState {
  AppState(Url base_url, std::unique_ptr<HttpClient> client)
      : api_base_url(std::move(base_url)), http_client(std::move(client)) {}

  const Url api_base_url;
  const std::unique_ptr<HttpClient> http_client;
  Guarded<std::optional<SessionState>> session;
  std::mutex refresh_lock;
};

}  // namespace quarrow
