#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace quarrow {

// Replaces the executable at `target` with `contents`: writes a new file beside it, flushes it to
// disk and renames it over `target`, then flushes the folder, so that `target` is at every moment
// either the old program or the new one, whole. The new file keeps the old one's permissions.
// On failure `target` is untouched and the new file is gone; the text describes the failure.
Result<void> replace_executable(const std::filesystem::path& target, std::string_view contents);

}  // namespace quarrow
