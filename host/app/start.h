#pragma once

namespace quarrow {

inline constexpr int kStartFailureExitStatus = 101;

// The start routine: validates the compiled-in configuration, builds the shared state and runs
// the window until it closes. Returns the process exit status.
int run_app();

// The answer to the self-check option, which an installation asks of a new program before it puts
// it in place: the start routine's checks up to the window, then the version on standard output
// and status 0, without a window or a request. Returns the process exit status.
int answer_self_check();

}  // namespace quarrow
