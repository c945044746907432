/*
 * Turns operation names into permission identifiers and checks them against a window's grants. A
 * PermissionSet expands named sets once, when it is built, and sorts each identifier into allowed
 * or denied; allows() then builds both identifiers for an operation and looks them up. The main
 * window's grants are a fixed list, so an operation that neither the list nor one of its sets
 * names is refused.
 */
#include "shell/permissions.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace quarrow {
namespace {

// Puts the verb behind the prefix, if there is one, and turns underscores into hyphens:
// "window:set_size" with "allow" gives "window:allow-set-size", and "auth_login" gives
// "allow-auth-login".
std::string permission(std::string_view operation, std::string_view verb) {
  std::string prefix;
  if (auto colon = operation.find(':'); colon != std::string_view::npos) {
    prefix = std::string(operation.substr(0, colon + 1));
    operation.remove_prefix(colon + 1);
  }
  std::string name(operation);
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return prefix + std::string(verb) + "-" + name;
}

// Named sets of permissions; a grant of the set's name grants every member.
const std::map<std::string_view, std::vector<std::string_view>, std::less<>>& permission_sets() {
  static const std::map<std::string_view, std::vector<std::string_view>, std::less<>> sets = {
      {"window:default",
       {"window:allow-outer-position", "window:allow-inner-size", "window:allow-is-maximized",
        "window:allow-current-monitor"}},
      {"app:default", {"app:allow-version"}},
      {"updater:default",
       {"updater:allow-check", "updater:allow-download", "updater:allow-install",
        "updater:allow-download-and-install"}},
  };
  return sets;
}

constexpr std::array<std::string_view, 23> kMainWindowGrants = {
    "allow-auth-login",
    "allow-auth-logout",
    "allow-auth-register",
    "allow-auth-restore",
    "allow-create-account-invite",
    "allow-get-trading-candles",
    "allow-get-trading-signals",
    "allow-get-trading-snapshot",
    "allow-set-trading-bot-running",
    "allow-set-trading-bot-settings",
    "app:default",
    "window:default",
    "window:allow-close",
    "window:allow-minimize",
    "window:allow-maximize",
    "window:allow-unmaximize",
    "window:allow-toggle-maximize",
    "window:allow-set-size",
    "window:allow-set-position",
    "window:allow-set-resizable",
    "window:allow-start-dragging",
    "updater:default",
    "process:allow-restart",
};

}  // namespace

std::string allow_permission(std::string_view operation) { return permission(operation, "allow"); }
std::string deny_permission(std::string_view operation) { return permission(operation, "deny"); }

PermissionSet::PermissionSet(std::span<const std::string_view> granted) {
  for (std::string_view identifier : granted) {
    // An identifier that names no set stands for itself. Members are not looked up again, so a set
    // named inside a set would not expand.
    auto set = permission_sets().find(identifier);
    std::vector<std::string_view> members =
        set == permission_sets().end() ? std::vector<std::string_view>{identifier} : set->second;
    for (std::string_view member : members) {
      bool deny = member.starts_with("deny-") || member.find(":deny-") != std::string_view::npos;
      (deny ? denied_ : allowed_).emplace(member);
    }
  }
}

bool PermissionSet::allows(std::string_view operation) const {
  // Operation names are snake_case; anything else would alias another name's identifier.
  auto name = operation.substr(operation.find(':') + 1);
  auto snake = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
  // With no colon, npos + 1 wraps to 0 and the whole operation is the name. "window:set-size" is
  // refused for its hyphen, although it would give the same identifier as "window:set_size".
  if (name.empty() || !std::all_of(name.begin(), name.end(), snake)) return false;
  // A denial wins over an allowance, whatever the order of the grants.
  return allowed_.contains(allow_permission(operation)) && !denied_.contains(deny_permission(operation));
}

std::span<const std::string_view> main_window_grants() { return kMainWindowGrants; }

}  // namespace quarrow
