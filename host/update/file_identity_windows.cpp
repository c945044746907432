/*
 * Asks Windows for the volume, index, size and last write time of the file at a path, holding it
 * open just for the query.
 */
#include "update/file_identity.h"

#include <windows.h>

#include "update/windows_text.h"

namespace quarrow {

Result<FileIdentity> identify_file(const std::filesystem::path& path) {
  // Asking for attributes alone and sharing every access lets this open a file that others are
  // using; the backup flag lets directories open too.
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed(last_error_text("could not read " + path.string()));
  BY_HANDLE_FILE_INFORMATION information{};
  const bool read = ::GetFileInformationByHandle(file, &information);
  if (!read) {
    // The text is made before CloseHandle, which may change the last error.
    auto failure = failed(last_error_text("could not read " + path.string()));
    ::CloseHandle(file);
    return failure;
  }
  ::CloseHandle(file);
  // The cast comes first because shifting a 32-bit DWORD by 32 is undefined; high 1 and low 2 give
  // 4294967298.
  const auto joined = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
  return FileIdentity{
      .volume = information.dwVolumeSerialNumber,
      .file = joined(information.nFileIndexHigh, information.nFileIndexLow),
      .size = joined(information.nFileSizeHigh, information.nFileSizeLow),
      .modified = static_cast<std::int64_t>(
          joined(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime)),
  };
}

}  // namespace quarrow
