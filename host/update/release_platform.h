#pragma once

#include <string_view>

#include "base/result.h"

namespace quarrow {

// The platform this program is built for: its name in the release feed and in the signature's
// trusted comment (`platform:<name>`).
#if defined(__x86_64__)
inline constexpr std::string_view kReleasePlatform = "linux-x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kReleasePlatform = "linux-aarch64";
#else
#error "no release platform is named for this processor"
#endif

// Whether `package` is an ELF executable (or position-independent executable) for this machine:
// its class, byte order and machine are this program's own. The text describes a refusal.
Result<void> check_runs_here(std::string_view package);

}  // namespace quarrow
