#pragma once

#include <string_view>

#include "base/result.h"

namespace quarrow {

// The platform this program is built for: its name in the release feed and in the signature's
// trusted comment (`platform:<name>`), such as "linux-x86_64" or "windows-x86_64".
extern const std::string_view kReleasePlatform;

// Whether `package` is a release package for this platform: an ELF executable of this machine's
// class, byte order and processor (Linux), or a PE executable for x86-64, the installer
// (Windows). The text describes a refusal.
Result<void> check_runs_here(std::string_view package);

}  // namespace quarrow
