/*
 * Replaces the running program's file by writing the new one beside it and renaming it into place.
 * check_replaceable makes the early decision and proves the folder writable by creating and
 * removing a staging file. replace_executable then locks the folder, confirms that the target is
 * still the file this process started from, clears leftovers, and writes, checks and renames the
 * new file. Later steps are skipped once one fails, and a shared exit removes the staging file.
 * The lock lasts as long as the `directory` descriptor stays open.
 */
#include "update/executable_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace quarrow {
namespace {

// Reads errno, so it has to be called straight after the failing call, before another one can
// overwrite it.
std::string system_error(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Reports the result, which the destructor cannot, since some file systems deliver a write error
  // only at close. `fd_` is cleared first so that the destructor does not close the same number
  // again.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

Result<void> write_all(int fd, std::string_view contents) {
  // write() may take only part of the data, so the loop drops what was written and goes on. An
  // interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
  // spinning forever.
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return failed(system_error("could not write the new program"));
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Writes, flushes and closes the new file, with `mode`.
Result<void> write_new_file(FileDescriptor& file, std::string_view contents, mode_t mode) {
  if (auto written = write_all(file.get(), contents); !written) return written;
  // mkostemp creates the file readable and writable by its owner only, so the mode has to be set
  // explicitly; fchmod is not narrowed by the umask. It comes before fsync so that the flush
  // covers it.
  if (::fchmod(file.get(), mode) != 0) return failed(system_error("could not set the new program's permissions"));
  if (::fsync(file.get()) != 0) return failed(system_error("could not flush the new program to disk"));
  if (!file.close()) return failed(system_error("could not close the new program"));
  return {};
}

// For "/opt/app/quarrow" this gives ".quarrow.update-". Staging in the target's own folder keeps
// both names in one directory, as the rename needs to be atomic.
std::string staging_prefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + ".update-";
}

// A new file beside `target`, for writing the replacement; the name is in `staging`.
FileDescriptor create_staging_file(const std::filesystem::path& target, std::string& staging) {
  // mkostemp overwrites the six X's in place, so `staging` holds the real name afterwards. On
  // failure the descriptor is -1.
  staging = (target.parent_path() / (staging_prefix(target) + "XXXXXX")).string();
  return FileDescriptor(::mkostemp(staging.data(), O_CLOEXEC));
}

// Removes this user's staging files of `target` that an interrupted installation left behind.
void remove_stale_staging_files(const std::filesystem::path& target, int folder) {
  const std::string prefix = staging_prefix(target);
  // closedir also closes the descriptor given to fdopendir. Handing over a duplicate leaves
  // `folder` open, and with it the lock.
  DIR* entries = ::fdopendir(::dup(folder));
  if (entries == nullptr) return;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    // The 6 is the length of the random part that replaces the X's.
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    struct stat status {};
    if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
        status.st_uid == ::geteuid()) {
      ::unlinkat(folder, entry->d_name, 0);
    }
  }
  ::closedir(entries);
}

// Compares whole path components, so "/usr/localized/app" is not inside "/usr/local", as a plain
// text prefix would suggest. It looks at the names only and follows no links.
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto [end, unused] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

}  // namespace

Result<void, InstallRefusal> check_replaceable(const std::filesystem::path& target) {
  if (target.empty()) return failed(InstallRefusal{UpdateInstaller::nobody, "the program's path is unknown"});
  // Resolves ".." in the text first: "/usr/local/../bin/app" becomes "/usr/bin/app" and is then
  // matched against the right folder.
  const std::filesystem::path program = target.lexically_normal();
  struct stat status {};
  if (::stat(program.c_str(), &status) != 0) {
    return failed(InstallRefusal{UpdateInstaller::nobody, system_error("could not read " + program.string())});
  }
  // Has to come before the owner check, which would report a packaged program merely as another
  // user's.
  if (status.st_uid == 0 && is_inside(program, "/usr") && !is_inside(program, "/usr/local")) {
    return failed(InstallRefusal{UpdateInstaller::package_manager,
                                 "Quarrow was installed by the system's package manager, which installs its updates"});
  }
  if (status.st_uid != ::geteuid()) {
    return failed(InstallRefusal{UpdateInstaller::nobody, program.string() + " belongs to another user"});
  }
  // The folder is writable when the staging file can be made there: this takes the process's
  // rights, the file system's and its mount's into account, as the installation will.
  std::string staging;
  FileDescriptor probe = create_staging_file(program, staging);
  if (probe.get() < 0) {
    return failed(InstallRefusal{UpdateInstaller::nobody,
                                 system_error("the folder " + program.parent_path().string() + " is not writable")});
  }
  ::unlink(staging.c_str());
  return {};
}

Result<ProgramStart> replace_executable(const std::filesystem::path& target, const FileIdentity& started_from,
                                        std::string_view contents, const StagedProgramCheck& check_staged) {
  const std::filesystem::path folder = target.parent_path();
  // This one descriptor carries the lock, serves the search for leftovers and flushes the folder
  // at the end.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return failed(system_error("could not open the folder " + folder.string()));
  // Held until the new file has taken its place; released when `directory` closes.
  if (::flock(directory.get(), LOCK_EX | LOCK_NB) != 0) {
    return failed(errno == EWOULDBLOCK ? "another copy of Quarrow is installing an update in " + folder.string()
                                       : system_error("could not lock the folder " + folder.string()));
  }
  struct stat current {};
  if (::stat(target.c_str(), &current) != 0) return failed(system_error("could not read " + target.string()));
  auto identity = identify_file(target);
  if (!identity) return failed(std::move(identity.error()));
  // Compared with the lock held, so a copy that finished installing just before is noticed here:
  // its rename put a different file under this name.
  if (*identity != started_from) {
    return failed(target.string() + " has changed since Quarrow started; another window may have installed an update");
  }
  // The lock also makes this removal possible: no other copy that takes it can still be writing a
  // staging file here.
  remove_stale_staging_files(target, directory.get());

  std::string staging;
  FileDescriptor file = create_staging_file(target, staging);
  if (file.get() < 0) return failed(system_error("the folder " + folder.string() + " is not writable"));
  auto written = write_new_file(file, contents, current.st_mode & 0777);
  // The file is closed by now, so the check may even run it; Linux refuses to execute a file that
  // is open for writing.
  if (written) written = check_staged(staging);
  if (written && ::rename(staging.c_str(), target.c_str()) != 0) {
    written = failed(system_error("could not replace " + target.string()));
  }
  if (!written) {
    ::unlink(staging.c_str());
    return failed(std::move(written.error()));
  }
  // The rename itself reaches the disk with the folder.
  ::fsync(directory.get());
  return ProgramStart{.program = target};
}

}  // namespace quarrow
