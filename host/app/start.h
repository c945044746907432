#pragma once

namespace quarrow {

inline constexpr int kStartFailureExitStatus = 101;

// The start routine: validates the compiled-in configuration, builds the shared state and runs
// the window until it closes. Returns the process exit status.
int run_app();

}  // namespace quarrow
