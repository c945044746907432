#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quarrow {

// Who installs the updates of a program: this process, the system's package manager (which owns
// everything under /usr outside /usr/local), or nobody (a folder this process cannot write, or a
// program whose path is unknown).
enum class UpdateInstaller { self, package_manager, nobody };

struct InstallRefusal {
  UpdateInstaller installer;  // package_manager or nobody
  std::string message;
};

// Whether this process may replace the executable at `target`, checked before anything is
// downloaded. Leaves the folder as it was; a refusal says who installs updates instead and why.
Result<void, InstallRefusal> check_replaceable(const std::filesystem::path& target);

// Replaces the executable at `target` with `contents`: writes a new file beside it, flushes it to
// disk and renames it over `target`, then flushes the folder, so that `target` is at every moment
// either the old program or the new one, whole. The new file keeps the old one's permissions.
// On failure `target` is untouched and the new file is gone; the text describes the failure.
Result<void> replace_executable(const std::filesystem::path& target, std::string_view contents);

}  // namespace quarrow
