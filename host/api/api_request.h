#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/http_client.h"
#include "api/url.h"

namespace quarrow {

inline constexpr std::string_view kCannotConstructRequest = "Could not construct the Quarrow API request";

// Resolves an API path against the base URL (whose path ends in '/') as a WHATWG relative
// reference: every leading '/' is removed first, so a path can never name another host. nullopt
// when resolution fails, when the path is not UTF-8, or when the result has another origin.
std::optional<Url> api_url(const Url& base, std::string_view path);

// A request to a URL from api_url, with the body as compact JSON.
HttpRequest build_request(std::string method, Url url, std::optional<std::string> bearer_token,
                          const std::optional<nlohmann::json>& body);

bool is_success_status(long status);
// 408, 429 and 500-599.
bool is_retryable_status(long status);
// The standard reason phrase, or "<unknown status code>".
std::string_view reason_phrase(long status);

// The message for a failed answer: the server's `error` text as received when the body arrived
// whole and `error` is a string that is not only Unicode White_Space, else `fallback`; for
// 500-599 followed by " (503 Service Unavailable)" (" (599 <unknown status code>)").
std::string response_error_message(const HttpResponse& response, std::string_view fallback);

}  // namespace quarrow
