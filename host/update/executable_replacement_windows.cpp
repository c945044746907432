/*
 * Installs an update by placing the release's installer beside the program and answering with the
 * command that starts it; the program's own file is not touched here. There is no folder lock:
 * copies notice each other through their staging files, first when old ones cannot be deleted and
 * again by counting them after writing. The finished installer is reopened with sharing limited to
 * reading, and that handle travels in the answer. Any failure after its creation releases the
 * handle and deletes the installer.
 */
#include "update/executable_replacement.h"

#include <windows.h>

#include <random>

#include "update/windows_text.h"

namespace quarrow {
namespace {

// The installers of `target`'s updates beside it: ".<name>.update-XXXXXX.exe".
std::wstring staging_prefix(const std::filesystem::path& target) {
  // Uses the stem, so "quarrow.exe" gives ".quarrow.update-" and the suffix comes after the random
  // letters.
  return L"." + target.stem().wstring() + L".update-";
}
constexpr std::wstring_view kStagingSuffix = L".exe";
constexpr std::size_t kStagingRandomLength = 6;

// The search pattern's `*` matches any length; this accepts a name only if exactly six characters
// stand between prefix and suffix.
bool is_staging_name(std::wstring_view name, const std::wstring& prefix) {
  return name.size() == prefix.size() + kStagingRandomLength + kStagingSuffix.size() && name.starts_with(prefix) &&
         name.ends_with(kStagingSuffix);
}

std::filesystem::path new_staging_path(const std::filesystem::path& target) {
  static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  // Both bounds are inclusive. The array has 62 letters and a terminating null, so its size is 63
  // and the last usable index is 61.
  std::uniform_int_distribution<std::size_t> letter(0, std::size(kLetters) - 2);
  std::wstring name = staging_prefix(target);
  for (std::size_t i = 0; i < kStagingRandomLength; ++i) name += kLetters[letter(random)];
  return target.parent_path() / (name + std::wstring(kStagingSuffix));
}

// The staging files of `target` in its folder.
std::vector<std::filesystem::path> staging_files(const std::filesystem::path& target) {
  const std::wstring prefix = staging_prefix(target);
  std::vector<std::filesystem::path> found;
  WIN32_FIND_DATAW entry{};
  const std::filesystem::path pattern = target.parent_path() / (prefix + L"*" + std::wstring(kStagingSuffix));
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && is_staging_name(entry.cFileName, prefix)) {
      found.push_back(target.parent_path() / entry.cFileName);
    }
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return found;
}

std::string busy_folder(const std::filesystem::path& target) {
  return "another copy of Quarrow is installing an update in " + target.parent_path().string();
}

// Removes the installers that earlier installations left; one still open or running belongs to
// an installation under way.
Result<void> remove_stale_staging_files(const std::filesystem::path& target) {
  for (const std::filesystem::path& stale : staging_files(target)) {
    // Windows refuses to delete a running program or a file opened without shared deletion, and
    // those two errors stop the installation. Other errors, such as a file that has vanished
    // meanwhile, are passed over.
    if (::DeleteFileW(stale.c_str())) continue;
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) return failed(busy_folder(target));
  }
  return {};
}

// Creates the file at `path`, open to nobody else, or fails.
HANDLE create_exclusive(const std::filesystem::path& path, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  // A share mode of 0 keeps others from opening the file while this handle lives, and CREATE_NEW
  // fails rather than reuse an existing name.
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, flags, nullptr);
}

Result<void> write_new_file(HANDLE file, std::string_view contents) {
  while (!contents.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 MiB, which the
    // cast cannot truncate; 2.5 MiB takes at least three calls.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1 << 20));
    if (!::WriteFile(file, contents.data(), piece, &written, nullptr) || written == 0) {
      return failed(last_error_text("could not write the update's installer"));
    }
    contents.remove_prefix(written);
  }
  if (!::FlushFileBuffers(file)) return failed(last_error_text("could not flush the update's installer to disk"));
  return {};
}

// Gives null when the file cannot be opened. Otherwise the last copy of the pointer closes the
// handle, and the protection ends with it.
std::shared_ptr<const void> hold_unchanged(const std::filesystem::path& path) {
  // Others may read and run it, not write, rename or delete it.
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::shared_ptr<const void>(file, [](const void* held) { ::CloseHandle(const_cast<void*>(held)); });
}

}  // namespace

// Nothing has to be cleaned up by name: the probe file is opened with delete-on-close and
// disappears with its handle.
Result<void, InstallRefusal> check_replaceable(const std::filesystem::path& target) {
  if (target.empty()) return failed(InstallRefusal{UpdateInstaller::nobody, "the program's path is unknown"});
  if (auto identity = identify_file(target); !identity) {
    return failed(InstallRefusal{UpdateInstaller::nobody, std::move(identity.error())});
  }
  // The folder is writable when the installer's file can be made there.
  const HANDLE probe = create_exclusive(new_staging_path(target), FILE_FLAG_DELETE_ON_CLOSE);
  if (probe == INVALID_HANDLE_VALUE) {
    return failed(InstallRefusal{UpdateInstaller::nobody,
                                 last_error_text("the folder " + target.parent_path().string() + " is not writable")});
  }
  ::CloseHandle(probe);
  return {};
}

// The new installer itself counts as one in the later search for staging files, so a count above 1
// means that another copy has put its own there.
Result<ProgramStart> replace_executable(const std::filesystem::path& target, const FileIdentity& started_from,
                                        std::string_view contents, const StagedProgramCheck& check_staged) {
  if (auto removed = remove_stale_staging_files(target); !removed) return failed(std::move(removed.error()));
  auto identity = identify_file(target);
  if (!identity) return failed(std::move(identity.error()));
  if (*identity != started_from) {
    return failed(target.string() + " has changed since Quarrow started; another window may have installed an update");
  }

  const std::filesystem::path staging = new_staging_path(target);
  const HANDLE file = create_exclusive(staging);
  if (file == INVALID_HANDLE_VALUE) {
    return failed(last_error_text("the folder " + target.parent_path().string() + " is not writable"));
  }
  Result<void> written = write_new_file(file, contents);
  ::CloseHandle(file);
  // The writing handle had to be closed first, because an open that shares only reading fails
  // while a writer exists. Taking the hold before the check means that the bytes judged are the
  // bytes started later.
  std::shared_ptr<const void> hold = written ? hold_unchanged(staging) : nullptr;
  if (written && !hold) written = failed(last_error_text("could not open the update's installer"));
  // Another copy that began at the same moment: neither goes on.
  if (written && staging_files(target).size() > 1) written = failed(busy_folder(target));
  if (written) written = check_staged(staging);
  if (!written) {
    // Must precede the deletion, which Windows refuses while this handle is open without shared
    // deletion.
    hold.reset();
    ::DeleteFileW(staging.c_str());
    return failed(std::move(written.error()));
  }
  // A copy, because make_preferred changes the path in place, turning "C:/Apps" into "C:\Apps".
  std::filesystem::path folder = target.parent_path();
  // `/D=` has to stay the last argument, since whatever followed it would be read as part of the
  // folder.
  return ProgramStart{
      .program = staging,
      .arguments = {"/S", "/wait-for=" + std::to_string(::GetCurrentProcessId()), "/start",
                    // The installer reads the folder to the end of the line, unquoted.
                    "/D=" + to_utf8(folder.make_preferred().wstring())},
      .hold = std::move(hold),
  };
}

}  // namespace quarrow
