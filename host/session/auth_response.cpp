/*
 * Translates between the server's auth answers and the host's own types. Decoding is all or
 * nothing: a missing or mistyped member anywhere, including inside the user, gives nullopt, so
 * callers never see a half-filled AuthResponse. In the other direction, the user alone is written
 * out for the page, without the tokens.
 */
#include "session/auth_response.h"

#include "base/json_document.h"

namespace quarrow {
namespace {

// A missing member and one of another type, such as null or a number, both give nullopt; an empty
// string is accepted.
std::optional<std::string> text_member(const nlohmann::json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<AuthUser> decode_user(const nlohmann::json& user) {
  if (!user.is_object()) return std::nullopt;
  auto id = text_member(user, "id");
  auto email = text_member(user, "email");
  auto display_name = text_member(user, "displayName");
  auto role = text_member(user, "role");
  if (!id || !email || !display_name || !role) return std::nullopt;
  return AuthUser{std::move(*id), std::move(*email), std::move(*display_name), std::move(*role)};
}

}  // namespace

std::optional<AuthResponse> decode_auth_response(std::string_view body) {
  nlohmann::json value = parse_json_document(body);
  if (!value.is_object()) return std::nullopt;
  auto access_token = text_member(value, "accessToken");
  auto refresh_token = text_member(value, "refreshToken");
  auto expires_at = value.find("accessTokenExpiresAt");
  auto user = value.find("user");
  // Both iterators are compared with end() here because they are dereferenced just below.
  if (!access_token || !refresh_token || expires_at == value.end() || user == value.end()) return std::nullopt;
  auto expiry = non_negative_integer(*expires_at);
  auto decoded_user = decode_user(*user);
  if (!expiry || !decoded_user) return std::nullopt;
  return AuthResponse{std::move(*access_token), *expiry, std::move(*refresh_token), std::move(*decoded_user)};
}

// The ordered JSON type keeps members as inserted; the default one would sort them by key and put
// "displayName" first.
nlohmann::ordered_json auth_user_json(const AuthUser& user) {
  return {{"id", user.id}, {"email", user.email}, {"displayName", user.display_name}, {"role", user.role}};
}

}  // namespace quarrow
