#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "update/file_identity.h"
#include "update/process_control.h"

namespace quarrow {

// Who installs the updates of a program: this process, the system's package manager (which owns
// the programs that root installed under /usr outside /usr/local), or nobody (a program of another
// user, a folder this process cannot write, or a program whose path is unknown).
enum class UpdateInstaller { self, package_manager, nobody };

struct InstallRefusal {
  UpdateInstaller installer;  // package_manager or nobody
  std::string message;
};

// Whether this process may replace the executable at `target`, checked before anything is
// downloaded: the file must be this user's, not the package manager's, and its folder writable.
// Leaves the folder as it was; a refusal says who installs updates instead and why.
Result<void, InstallRefusal> check_replaceable(const std::filesystem::path& target);

// Checks the package, written in full beside the program it replaces, before it is used.
using StagedProgramCheck = std::function<Result<void>(const std::filesystem::path& staged)>;

// Puts the verified release package `contents` in the place of the executable at `target`, while
// no other process of this program installs into the same folder. Refuses when `target` is no
// longer the file `started_from` describes (another copy installed a release meanwhile); removes
// the packages that an earlier, interrupted installation left; writes the package beside `target`,
// flushes it to disk and lets `check_staged` judge it. On failure `target` is untouched and the
// package is gone; the text describes the failure. Answers how to start the new version.
//
// Where the package is the program (Linux), it takes `target`'s permissions (without set-user-ID,
// set-group-ID and sticky bits) and is renamed over `target`, so that `target` is at every moment
// either the old program or the new one, whole; the new version starts as `target`.
// Where the package is the program's installer (Windows), it stays beside `target`, open to no
// writer and no deletion while the answer lives; the new version starts as that installer, which
// waits for this process to end, installs silently into `target`'s folder and starts the program.
Result<ProgramStart> replace_executable(const std::filesystem::path& target, const FileIdentity& started_from,
                                        std::string_view contents, const StagedProgramCheck& check_staged);

}  // namespace quarrow
