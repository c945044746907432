/*
 * Builds an AppState for host tests from a default-configured HTTP client, a fixed base URL and an
 * in-memory vault; std::get throws if creating the client failed.
 */
#pragma once

#include <memory>
#include <variant>

#include "api/http_client.h"
#include "api/url.h"
#include "app/app_state.h"
#include "support/in_memory_vault.h"

namespace quarrow {

inline std::unique_ptr<AppState> make_test_app_state() {
  auto client = HttpClient::create({});
  return std::make_unique<AppState>(*parse_url("https://api.example.test/"),
                                    std::get<std::unique_ptr<HttpClient>>(std::move(client)),
                                    std::make_unique<InMemoryVault>());
}

}  // namespace quarrow
