/*
 * Keeps invitation codes in a map guarded by one mutex. Claiming looks a code up, checks it and
 * marks it used under a single lock, so two registrations cannot both take it; releasing clears
 * the mark again.
 */
#include "invites.h"

#include <cctype>

#include "secure_random.h"
#include "text_rules.h"

namespace quarrow::demo {
namespace {

std::string normalised_code(std::string_view code) {
  std::string text(trim_white_space(code));
  // std::toupper is undefined for negative values, hence the cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

Invite InviteBook::create(Role role, std::int64_t now) {
  std::lock_guard lock(mutex_);
  std::string code;
  do {
    code = "QRW-" + random_code(4) + "-" + random_code(4) + "-" + random_code(4);
  } while (entries_.contains(code));
  Invite invite{code, role, now + kLifetime};
  entries_.emplace(std::move(code), Entry{invite});
  return invite;
}

std::variant<Role, InviteProblem> InviteBook::claim(std::string_view code, std::int64_t now) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(normalised_code(code));
  if (it == entries_.end()) return InviteProblem::unknown;
  if (it->second.used) return InviteProblem::used;
  // The expiry second is already too late: a code created at 1000 expires at 605800 and fails from
  // then on.
  if (now >= it->second.invite.expires_at) return InviteProblem::expired;
  it->second.used = true;
  return it->second.invite.role;
}

void InviteBook::release(std::string_view code) {
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(normalised_code(code)); it != entries_.end()) it->second.used = false;
}

}  // namespace quarrow::demo
