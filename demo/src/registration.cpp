/*
 * Registers an account in three steps: check the fields, claim the invitation, add the account.
 * The first failure ends the process with a status and a message, and a failure after the claim
 * gives the invitation back.
 */
#include "registration.h"

#include <variant>

#include "text_rules.h"

namespace quarrow::demo {
namespace {

RegistrationOutcome refused(int status, std::string error) { return {std::nullopt, status, std::move(error)}; }

// Returns the first problem found, or nothing when the fields pass. Name, email and code are
// judged without surrounding white space, while the password is measured as typed, so its spaces
// count.
std::optional<std::string> field_problem(const RegistrationRequest& request) {
  const std::string_view display_name = trim_white_space(request.display_name);
  if (display_name.empty()) return "Enter a display name";
  if (character_count(display_name) > kMaxDisplayNameCharacters) return "Display name must be at most 48 characters";
  if (!looks_like_email(trim_white_space(request.email))) return "Enter a valid email address";
  const std::size_t password_length = character_count(request.password);
  if (password_length < kMinPasswordCharacters) return "Password must be at least 12 characters";
  if (password_length > kMaxPasswordCharacters) return "Password must be at most 128 characters";
  if (trim_white_space(request.invite_code).empty()) return "Enter an invitation code";
  return std::nullopt;
}

}  // namespace

RegistrationOutcome register_account(AccountStore& accounts, InviteBook& invites, const RegistrationRequest& request,
                                     std::int64_t now) {
  if (auto problem = field_problem(request)) return refused(422, std::move(*problem));

  // Claiming before adding reserves the code, so a parallel request with the same code is refused
  // while this account is being created.
  const auto claim = invites.claim(request.invite_code, now);
  if (const auto* problem = std::get_if<InviteProblem>(&claim)) {
    switch (*problem) {
      case InviteProblem::unknown:
        return refused(400, "Invitation code is not valid");
      case InviteProblem::expired:
        return refused(400, "Invitation code has expired");
      case InviteProblem::used:
        return refused(400, "Invitation code has already been used");
    }
  }
  auto account = accounts.add(request.email, request.password, request.display_name, std::get<Role>(claim));
  if (!account) {
    // The code was claimed above but no account came of it; without this the user could not retry
    // with another email.
    invites.release(request.invite_code);
    return refused(409, "An account with this email already exists");
  }
  return {std::move(account), 200, {}};
}

}  // namespace quarrow::demo
