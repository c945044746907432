#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace quarrow {

// Whether this process may replace the executable at `target`, checked before anything is
// downloaded: not under /usr (outside /usr/local), which the system's package manager owns and
// updates, nor in a folder that it cannot write. Leaves the folder as it was; the text describes
// the refusal.
Result<void> check_replaceable(const std::filesystem::path& target);

// Replaces the executable at `target` with `contents`: writes a new file beside it, flushes it to
// disk and renames it over `target`, then flushes the folder, so that `target` is at every moment
// either the old program or the new one, whole. The new file keeps the old one's permissions.
// On failure `target` is untouched and the new file is gone; the text describes the failure.
Result<void> replace_executable(const std::filesystem::path& target, std::string_view contents);

}  // namespace quarrow
