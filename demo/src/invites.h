#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include "accounts.h"
#include "clock.h"

// One-time invitation codes that let a new account register with a given role.
namespace quarrow::demo {

struct Invite {
  std::string code;  // "QRW-XXXX-XXXX-XXXX"
  Role role;
  std::int64_t expires_at;  // Unix seconds
};

enum class InviteProblem { unknown, expired, used };

class InviteBook {
 public:
  static constexpr std::int64_t kLifetime = 7 * 86400;

  Invite create(Role role, std::int64_t now);

  // Marks the code used and gives its role. Codes are compared without surrounding white space
  // and regardless of letter case.
  std::variant<Role, InviteProblem> claim(std::string_view code, std::int64_t now);

  // Makes a claimed code usable again after the registration it was claimed for failed.
  void release(std::string_view code);

 private:
  struct Entry {
    Invite invite;
    bool used = false;
  };

  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace quarrow::demo
