/*
 * Writes JSON answers and reads the body, bearer token and query parameters from requests. The
 * readers do not throw on malformed input: they return none or leave the piece out, so the calling
 * route chooses the answer. Errors pass through send_json and so carry the same no-store header.
 */
#include "http_json.h"

#include <cctype>

#include "text_rules.h"

namespace quarrow::demo {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%3D" becomes "=" (3 * 16 + 13 = 61). An incomplete or invalid escape is copied as it stands, so
// "50%" stays "50%", and "+" is not turned into a space.
std::string percent_decoded(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      result += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

}  // namespace

void send_json(httplib::Response& response, int status, const nlohmann::json& body) {
  response.status = status;
  response.set_header("Cache-Control", "no-store");
  response.set_content(body.dump(), "application/json");
}

void send_error(httplib::Response& response, int status, std::string_view message) {
  send_json(response, status, nlohmann::json{{"error", message}});
}

std::optional<nlohmann::json> json_object_body(const httplib::Request& request) {
  // With exceptions off, a syntax error gives a discarded value, which is not an object, so the
  // next test covers bad syntax, arrays and plain values alike.
  nlohmann::json body = nlohmann::json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  if (!body.is_object()) return std::nullopt;
  return body;
}

std::optional<std::string> bearer_token(const httplib::Request& request) {
  if (!request.has_header("Authorization")) return std::nullopt;
  const std::string value = request.get_header_value("Authorization");
  // Must stay lower case, as the header is lowered before comparing. The space belongs to it, so
  // "Bearerabc" does not match.
  constexpr std::string_view kScheme = "bearer ";
  if (value.size() <= kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != kScheme[i]) return std::nullopt;
  }
  const std::string_view token = trim_white_space(std::string_view(value).substr(kScheme.size()));
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

std::map<std::string, std::string, std::less<>> query_parameters(std::string_view target) {
  std::map<std::string, std::string, std::less<>> parameters;
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return parameters;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t equals = pair.find('=');
    // Decoding comes after splitting, so an encoded "&" or "=" stays inside its key or value.
    std::string key = percent_decoded(pair.substr(0, equals));
    std::string value = equals == std::string_view::npos ? std::string() : percent_decoded(pair.substr(equals + 1));
    // emplace keeps the first of repeated keys: "a=1&a=2" gives 1. Pairs without a key are
    // dropped.
    if (!key.empty()) parameters.emplace(std::move(key), std::move(value));
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  return parameters;
}

}  // namespace quarrow::demo
