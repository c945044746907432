/*
 * Sends a request and turns each possible outcome, from a failed send to a valid JSON body, into
 * the command's answer.
 */
#include "trading/pass_through.h"

#include "api/api_request.h"
#include "trading/json_validation.h"

namespace quarrow {

CommandOutcome pass_through_json(AppState& state, const AuthorizedRequest& request, std::string_view fallback,
                                 std::string_view invalid_data) {
  auto response = send_authorized(state, request);
  if (!response) return CommandOutcome::failure(response.error());
  if (!is_success_status(response->status)) {
    return CommandOutcome::failure(response_error_message(*response, fallback));
  }
  // Completeness is checked separately because a cut body can still be valid JSON, as when `123`
  // arrives as `12`.
  if (!response->body_complete || !is_valid_json(response->body)) return CommandOutcome::failure(invalid_data);
  return CommandOutcome{true, std::move(response->body)};
}

}  // namespace quarrow
