#pragma once

#include <span>
#include <string_view>

#include "accounts.h"

namespace quarrow::demo {

// The accounts every demo service starts with, one per role. Their passwords are public demo
// values, printed at start-up and listed in the README.
struct DemoAccount {
  std::string_view email;
  std::string_view password;
  std::string_view display_name;
  Role role;
};

std::span<const DemoAccount> demo_accounts();

}  // namespace quarrow::demo
