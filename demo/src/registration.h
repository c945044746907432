#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "accounts.h"
#include "invites.h"

// Creating an account with an invitation: the field rules, then the code, then the address.
namespace quarrow::demo {

struct RegistrationRequest {
  std::string email;
  std::string password;
  std::string display_name;
  std::string invite_code;
};

struct RegistrationOutcome {
  std::optional<Account> account;  // set on success
  int status = 0;                  // HTTP status of a refusal
  std::string error;               // its reason
};

inline constexpr std::size_t kMinPasswordCharacters = 12;
inline constexpr std::size_t kMaxPasswordCharacters = 128;
inline constexpr std::size_t kMaxDisplayNameCharacters = 48;

// The invitation is used up only when the account is created.
RegistrationOutcome register_account(AccountStore& accounts, InviteBook& invites, const RegistrationRequest& request,
                                     std::int64_t now);

}  // namespace quarrow::demo
