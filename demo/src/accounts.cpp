/*
 * Keeps user accounts in memory under a normalised e-mail key and turns roles and accounts into
 * the text and JSON the service sends. Both adding an account and signing in do their password
 * hashing outside the mutex, so other calls wait only for the map work. Callers get copies of
 * accounts, so nothing they hold points into the map.
 */
#include "accounts.h"

#include <array>
#include <cctype>
#include <utility>

#include "password_hashing.h"
#include "text_rules.h"

namespace quarrow::demo {
namespace {

constexpr std::array<std::pair<std::string_view, Role>, 3> kRoles{{
    {"admin", Role::admin},
    {"trader", Role::trader},
    {"viewer", Role::viewer},
}};

std::string email_key(std::string_view email) {
  std::string key(trim_white_space(email));
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// Compared against when no account matches, so that an unknown address costs as much as a wrong password.
const std::string& unmatched_hash() {
  static const std::string hash = hash_password("no account has this password");
  return hash;
}

}  // namespace

std::string_view role_name(Role role) {
  for (const auto& [name, candidate] : kRoles) {
    if (candidate == role) return name;
  }
  return {};
}

std::optional<Role> parse_role(std::string_view name) {
  for (const auto& [text, role] : kRoles) {
    if (text == name) return role;
  }
  return std::nullopt;
}

nlohmann::json user_json(const Account& account) {
  return {{"id", account.id},
          {"email", account.email},
          {"displayName", account.display_name},
          {"role", role_name(account.role)}};
}

std::optional<Account> AccountStore::add(std::string_view email, std::string_view password,
                                         std::string_view display_name, Role role) {
  std::string hash = hash_password(password);
  std::string key = email_key(email);
  std::lock_guard lock(mutex_);
  // A taken address returns before the counter advances, so refused attempts use up no ids: the
  // first stored account is "user-1".
  if (by_email_.contains(key)) return std::nullopt;
  Account account{"user-" + std::to_string(next_id_++), std::string(trim_white_space(email)),
                  std::string(trim_white_space(display_name)), role};
  by_email_.emplace(std::move(key), Entry{account, std::move(hash)});
  return account;
}

std::optional<Account> AccountStore::sign_in(std::string_view email, std::string_view password) const {
  std::optional<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    if (auto it = by_email_.find(email_key(email)); it != by_email_.end()) entry = it->second;
  }
  // This runs before the entry is tested; an early return for an unknown address would make that
  // case quicker to answer.
  const bool matches = password_matches(entry ? entry->password_hash : unmatched_hash(), password);
  if (!entry || !matches) return std::nullopt;
  return entry->account;
}

std::optional<Account> AccountStore::find(std::string_view id) const {
  std::lock_guard lock(mutex_);
  // The map is ordered by address, so a lookup by id has to scan it.
  for (const auto& [key, entry] : by_email_) {
    if (entry.account.id == id) return entry.account;
  }
  return std::nullopt;
}

}  // namespace quarrow::demo
