#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace quarrow {

// Which file a path names and what it held at one moment: another file put there since, or the
// same file rewritten, compares unequal.
struct FileIdentity {
  std::uint64_t volume = 0;  // the device or volume that holds the file
  std::uint64_t file = 0;  // the file's number on it
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the last write, in the file system's own unit

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path` (links followed).
Result<FileIdentity> identify_file(const std::filesystem::path& path);

}  // namespace quarrow
