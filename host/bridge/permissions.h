#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>

namespace quarrow {

// The permission identifiers of a page operation: "auth_login" -> "allow-auth-login";
// "window:set_position" -> "window:allow-set-position" (and the matching "deny-" forms).
std::string allow_permission(std::string_view operation);
std::string deny_permission(std::string_view operation);

// What one window may call. Built from granted identifiers, where a set name such as
// "window:default" stands for its members; a granted "deny-" identifier overrides any allow.
class PermissionSet {
 public:
  explicit PermissionSet(std::span<const std::string_view> granted);
  bool allows(std::string_view operation) const;

 private:
  std::set<std::string, std::less<>> allowed_;
  std::set<std::string, std::less<>> denied_;
};

// The grants of the window `main`.
std::span<const std::string_view> main_window_grants();

}  // namespace quarrow
