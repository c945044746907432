/*
 * Builds a file's identity from a single stat call, so its four values describe the same file, and
 * reports a failed call as text.
 */
#include "update/file_identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quarrow {

Result<FileIdentity> identify_file(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return failed("could not read " + path.string() + ": " + std::strerror(errno));
  // The time is joined into nanoseconds: 2 s and 5 ns give 2,000,000,005, so rewrites within one
  // second can still differ.
  return FileIdentity{
      .volume = static_cast<std::uint64_t>(status.st_dev),
      .file = static_cast<std::uint64_t>(status.st_ino),
      .size = static_cast<std::uint64_t>(status.st_size),
      .modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
  };
}

}  // namespace quarrow
