#pragma once

#include <httplib.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Request and response helpers shared by the routes.
namespace quarrow::demo {

void send_json(httplib::Response& response, int status, const nlohmann::json& body);

// The error body every failed answer carries: {"error": message}.
void send_error(httplib::Response& response, int status, std::string_view message);

// The body parsed as a JSON object; none when it is not one.
std::optional<nlohmann::json> json_object_body(const httplib::Request& request);

// The token of an "Authorization: Bearer <token>" header.
std::optional<std::string> bearer_token(const httplib::Request& request);

// Query parameters of the request target, split at "&" and then at the first "=" only, so that a
// value such as "ES=F" stays whole. Values are percent-decoded.
std::map<std::string, std::string, std::less<>> query_parameters(std::string_view target);

}  // namespace quarrow::demo
