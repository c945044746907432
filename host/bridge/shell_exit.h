#pragma once

#include <chrono>

namespace quarrow {

// How a window's event loop ended: whether every command had finished shortly after the window
// closed.
enum class ShellExit { kSettled, kCommandsStillRunning };

// How long the process waits, once the window has closed, for commands still running (a refresh
// that rotated the token must get to store it); commands stalled longer are abandoned.
inline constexpr std::chrono::seconds kExitGrace{3};

}  // namespace quarrow
