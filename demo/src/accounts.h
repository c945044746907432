#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// User accounts with hashed passwords. E-mail addresses are unique regardless of letter case and
// of surrounding white space.
namespace quarrow::demo {

enum class Role { admin, trader, viewer };

std::string_view role_name(Role role);
std::optional<Role> parse_role(std::string_view name);

struct Account {
  std::string id;
  std::string email;
  std::string display_name;
  Role role;
};

// The signed-in user record: {id, email, displayName, role}.
nlohmann::json user_json(const Account& account);

class AccountStore {
 public:
  // None when the e-mail address is taken.
  std::optional<Account> add(std::string_view email, std::string_view password, std::string_view display_name,
                             Role role);

  // None when no account has the address or the password does not match.
  std::optional<Account> sign_in(std::string_view email, std::string_view password) const;

  std::optional<Account> find(std::string_view id) const;

 private:
  struct Entry {
    Account account;
    std::string password_hash;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> by_email_;  // key: trimmed, lower-case address
  std::int64_t next_id_ = 1;
};

}  // namespace quarrow::demo
