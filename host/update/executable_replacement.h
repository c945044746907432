#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quarrow {

// Who installs the updates of a program: this process, the system's package manager (which owns
// the programs that root installed under /usr outside /usr/local), or nobody (a program of another
// user, a folder this process cannot write, or a program whose path is unknown).
enum class UpdateInstaller { self, package_manager, nobody };

struct InstallRefusal {
  UpdateInstaller installer;  // package_manager or nobody
  std::string message;
};

// Which file a path names and what it held at one moment: another file put there since, or the
// same file rewritten, compares unequal.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::time_t modified_seconds = 0;
  long modified_nanoseconds = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path` (links followed).
Result<FileIdentity> identify_file(const std::filesystem::path& path);

// Whether this process may replace the executable at `target`, checked before anything is
// downloaded: the file must be this user's, not the package manager's, and its folder writable.
// Leaves the folder as it was; a refusal says who installs updates instead and why.
Result<void, InstallRefusal> check_replaceable(const std::filesystem::path& target);

// Checks the new program, written in full beside the one it replaces, before it takes its place.
using StagedProgramCheck = std::function<Result<void>(const std::filesystem::path& staged)>;

// Replaces the executable at `target` with `contents`, while no other process of this program
// installs into the same folder: refuses when `target` is no longer the file `started_from`
// describes (another copy installed a release meanwhile); removes the new files that an earlier,
// interrupted installation left; writes the new file beside `target` with `target`'s permissions
// (without set-user-ID, set-group-ID and sticky bits), flushes it to disk and lets
// `check_staged` judge it; then renames it over `target` and flushes the folder, so that `target`
// is at every moment either the old program or the new one, whole. On failure `target` is
// untouched and the new file is gone; the text describes the failure.
Result<void> replace_executable(const std::filesystem::path& target, const FileIdentity& started_from,
                                std::string_view contents, const StagedProgramCheck& check_staged);

}  // namespace quarrow
