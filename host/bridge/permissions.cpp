/*
 * Turns operation names into permission identifiers and decides calls by looking those identifiers
 * up. The contract's grant table is read in two ways: once to collect the members of the named
 * sets, once to list what the main window is granted. A PermissionSet expands set names while it
 * is being built, so a check needs no more than one lookup for the allow form and one for the deny
 * form.
 */
#include "bridge/permissions.h"

#include <algorithm>
#include <map>
#include <vector>

#include "command/bridge_contract.h"

namespace quarrow {
namespace {

// The prefix keeps its colon and its spelling; just the part after the first colon has its
// underscores turned into hyphens.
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
using PermissionSets = std::map<std::string, std::vector<std::string>, std::less<>>;

const PermissionSets& permission_sets() {
  static const PermissionSets sets = [] {
    PermissionSets sets;
    for (const auto& grant : contract::kMainWindowGrants) {
      if (!grant.set.empty()) sets[std::string(grant.set)].push_back(allow_permission(grant.operation));
    }
    return sets;
  }();
  return sets;
}

}  // namespace

std::string allow_permission(std::string_view operation) { return permission(operation, "allow"); }
std::string deny_permission(std::string_view operation) { return permission(operation, "deny"); }

PermissionSet::PermissionSet(std::span<const std::string_view> granted) {
  for (std::string_view identifier : granted) {
    auto set = permission_sets().find(identifier);
    std::vector<std::string_view> members{identifier};
    // An identifier that names no set stands for itself. The views point into the static sets or
    // the caller's strings and are copied into owned strings below.
    if (set != permission_sets().end()) members.assign(set->second.begin(), set->second.end());
    for (std::string_view member : members) {
      // The verb stands at the very start or right after a prefix's colon, so both
      // "deny-auth-login" and "window:deny-close" count as denials.
      bool deny = member.starts_with("deny-") || member.find(":deny-") != std::string_view::npos;
      (deny ? denied_ : allowed_).emplace(member);
    }
  }
}

// Without a colon `find` returns npos, and npos + 1 wraps to 0, so the whole operation is taken as
// the name.
bool PermissionSet::allows(std::string_view operation) const {
  // Operation names are snake_case; anything else would alias another name's identifier.
  auto name = operation.substr(operation.find(':') + 1);
  auto snake = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
  if (name.empty() || !std::all_of(name.begin(), name.end(), snake)) return false;
  return allowed_.contains(allow_permission(operation)) && !denied_.contains(deny_permission(operation));
}

std::span<const std::string_view> main_window_grants() {
  // Each operation by its own allow identifier, or once by the set that holds it.
  static const std::vector<std::string> identifiers = [] {
    std::vector<std::string> identifiers;
    for (const auto& grant : contract::kMainWindowGrants) {
      std::string identifier = grant.set.empty() ? allow_permission(grant.operation) : std::string(grant.set);
      if (std::find(identifiers.begin(), identifiers.end(), identifier) == identifiers.end()) {
        identifiers.push_back(std::move(identifier));
      }
    }
    return identifiers;
  }();
  // These views point into the static strings above, which are complete by now and do not change
  // afterwards.
  static const std::vector<std::string_view> grants(identifiers.begin(), identifiers.end());
  return grants;
}

}  // namespace quarrow
