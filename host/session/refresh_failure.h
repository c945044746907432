#pragma once

#include <string>

namespace quarrow {

// Why the saved session could not be renewed.
struct RefreshFailure {
  std::string message;
  bool unauthorized = false;  // the session can no longer be renewed (401, or no stored token)
  bool retryable = false;  // transient: the same call may succeed later
  bool ended = false;      // this refresh ended the session: the server refused the token, now deleted
};

}  // namespace quarrow
