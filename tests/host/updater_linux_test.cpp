// The updater's Linux forms: ELF packages, the package manager's programs, the folder lock,
// permissions, and starting and finding the program.
#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "update/executable_replacement.h"
#include "update/process_control.h"
#include "updater_fixture.h"

namespace quarrow::update_test {
namespace {

// The check still succeeds for such a program, so its user learns of the release; download and
// install then give the same refusal, each on its own. A caller that skips the installer answer is
// therefore stopped at either step.
TEST_F(UpdaterTest, APackagedProgramFindsUpdatesButFetchesAndInstallsNothing) {
  const std::string refusal =
      "The update could not be installed: Quarrow was installed by the system's package manager, which installs its "
      "updates";
  // Root's program under /usr: the package manager's.
  executable_ = "/usr/bin/env";
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"));
  Updater updater = make_updater();
  auto found = updater.check(5s);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->version, "0.2.9");
  EXPECT_EQ(updater.installer(), UpdateInstaller::package_manager) << "known with the check, before any download";

  ProgressLog log;
  auto downloaded = updater.download("0.2.9", log.sink());
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.error(), refusal);
  EXPECT_TRUE(log.entries().empty()) << "the package is not fetched";
  auto installed = updater.install("0.2.9");
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), refusal);
}

// The release program with its ELF header changed at `offset` to `value` (one byte or two).
std::string with_header_field(std::string program, std::size_t offset, std::uint16_t value, std::size_t width) {
  // Copies the first `width` bytes of the value as they lie in memory, so a width of 1 takes the
  // low byte on a little-endian host. Nothing checks the range: `offset + width` must lie inside
  // the program. The program comes in by value, so each caller's copy keeps its valid header.
  std::memcpy(program.data() + offset, &value, width);
  return program;
}

TEST_F(UpdaterTest, RefusesPackagesThatAreNotExecutablesForThisMachine) {
  const std::string program = release_program(answering("0.2.9"));
  // Has to differ from the machine the tests are built for: EM_AARCH64 on linux-x86_64, EM_X86_64
  // on the other platforms.
  const std::uint16_t kOtherMachine = kReleasePlatform == "linux-x86_64" ? EM_AARCH64 : EM_X86_64;
  // Each changed header differs from the working program in one field, so a refusal can be traced
  // to that field. The script is 119 bytes, longer than a 64-byte ELF header, and so is not
  // refused for its length; the cut one has 40 bytes. EI_CLASS and EI_DATA serve as file offsets
  // because e_ident stands at the start of the header.
  const std::vector<NamedPackage> cases = {
      {"a script", "#!/bin/sh\necho new\n" + std::string(100, '#')},
      {"an ELF header cut short", program.substr(0, 40)},
      {"32-bit", with_header_field(program, EI_CLASS, ELFCLASS32, 1)},
      {"big-endian", with_header_field(program, EI_DATA, ELFDATA2MSB, 1)},
      {"another machine", with_header_field(program, offsetof(Elf64_Ehdr, e_machine), kOtherMachine, 2)},
      {"an object file", with_header_field(program, offsetof(Elf64_Ehdr, e_type), ET_REL, 2)},
      {"a core dump", with_header_field(program, offsetof(Elf64_Ehdr, e_type), ET_CORE, 2)},
  };
  expect_each_refused_as_no_program(cases);
}

TEST_F(UpdaterTest, WaitsForNoOtherInstallationInTheSameFolder) {
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"));
  Updater updater = make_updater();
  ProgressLog log;
  ASSERT_EQ(check_and_download(updater, log), "");
  // Another copy of the program in the middle of its own installation.
  const int folder = ::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A flock lock belongs to the open file description, so this one conflicts with a lock the
  // updater takes through its own open, even inside one process. It is released only after install
  // returns; an install that waited for the lock would hang here.
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);
  auto installed = updater.install("0.2.9");
  ::close(folder);
  EXPECT_EQ(installed ? "" : installed.error(),
            "The update could not be installed: another copy of Quarrow is installing an update in " +
                folder_.path().string());
  EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram));
}

TEST_F(UpdaterTest, InstallingTidiesStaleFilesAndDropsSpecialPermissions) {
  const std::string package = release_program(answering("0.2.9"));
  publish("0.2.9", package, signed_as("0.2.9"));
  // What an installation cut short left behind, beside files that are not the updater's.
  write_file(folder_.path() / ".quarrow.update-a1B2c3", "half a program");
  // The stale name above ends in six characters, this one in five. It must survive, as must the
  // next file, whose ending matches but whose prefix is another program's.
  write_file(folder_.path() / ".quarrow.update-notes", "kept");
  write_file(folder_.path() / ".other.update-a1B2c3", "kept");
  // 06755 is 04000 (set-user-ID) plus 02000 (set-group-ID) plus 0755. The installed program must
  // come out with 0755, so the ordinary bits are carried over and the two special ones are not.
  fs::permissions(executable_, fs::perms(06755));
  Updater updater = make_updater();
  ProgressLog log;
  ASSERT_EQ(check_and_download(updater, log), "");
  ASSERT_TRUE(updater.install("0.2.9"));
  EXPECT_EQ(shown(read_file(executable_)), shown(package));
  EXPECT_EQ(fs::status(executable_).permissions(), fs::perms(0755)) << "no set-user-ID or set-group-ID bit";
  auto entries = folder_entries(folder_.path());
  // A folder is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{".other.update-a1B2c3", ".quarrow.update-notes", "quarrow"}));
}

// Stands in for the check of the new program that replace_executable takes as its last argument.
// An empty Result means success, so the tests below fail or pass on the file handling alone.
Result<void> accept_any(const fs::path&) { return {}; }

TEST(ExecutableReplacement, LeavesTheOldFileWholeWhenWritingFails) {
  TemporaryFolder folder;
  const fs::path target = folder.path() / "quarrow";
  write_file(target, kOldProgram);
  // Files may not grow past 64 bytes: the new file's write fails as on a full disk.
  struct sigaction ignore {};
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write returns an error instead, and the test can see how the replacement handles
  // it.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Lowers the soft limit and keeps the hard one, because a process without privileges could not
  // raise the hard limit again afterwards.
  const rlimit small{64, limit.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &small);
  // 1000 bytes against a limit of 64, so the write cannot complete. The limit holds for the whole
  // process; it and the signal handling are put back before the first assertion, since a failing
  // ASSERT returns at once and would leave them in force for later tests.
  auto replaced = replace_executable(target, *identify_file(target), std::string(1000, 'n'), accept_any);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_FALSE(replaced);
  EXPECT_TRUE(replaced.error().starts_with("could not write the new program")) << replaced.error();
  EXPECT_EQ(read_file(target), kOldProgram);
  // A single entry shows that the partly written file was removed too.
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"quarrow"});
}

TEST(ExecutableReplacement, FailsCleanlyWhereNothingMayBeWrittenOrReplaced) {
  // /proc refuses new files to everyone, root included.
  const std::string before = read_file("/proc/version");
  auto unwritable = replace_executable("/proc/version", *identify_file("/proc/version"), "new", accept_any);
  ASSERT_FALSE(unwritable);
  // The first 33 characters are exactly the expected text up to its colon; what follows the colon
  // is not compared.
  EXPECT_EQ(unwritable.error().substr(0, 33), "the folder /proc is not writable:");
  EXPECT_EQ(read_file("/proc/version"), before);

  TemporaryFolder folder;
  const fs::path occupied = folder.path() / "quarrow";
  // Renaming a file over a directory fails, and this directory is not empty either. Afterwards it
  // must be untouched, with no temporary file beside it.
  fs::create_directories(occupied / "inside");
  auto not_replaced = replace_executable(occupied, *identify_file(occupied), "new", accept_any);
  ASSERT_FALSE(not_replaced);
  EXPECT_TRUE(fs::is_directory(occupied / "inside"));
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"quarrow"});

  // A target that does not exist is an error, not a first installation: the folder must not gain a
  // file called "missing".
  EXPECT_FALSE(replace_executable(folder.path() / "missing", FileIdentity{}, "new", accept_any));
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"quarrow"});
}

TEST(ExecutableReplacement, KnowsWhoInstallsTheUpdatesOfAProgramByItsOwnerAndFolder) {
  TemporaryFolder folder;
  write_file(folder.path() / "quarrow", kOldProgram);
  const std::string own = (folder.path() / "quarrow").string();
  const fs::path others = folder.path() / "others";
  write_file(others, kOldProgram);
  // Giving a file away needs the right to change owners, so the test stops here when run without
  // it. A process with that much privilege could usually write the file anyway, which is why the
  // refusal expected below speaks of the owner.
  ASSERT_EQ(::chown(others.c_str(), ::geteuid() + 1, ::getegid()), 0) << std::strerror(errno);
  const struct {
    std::string path;
    UpdateInstaller installer;
    // Left empty for the program that may be replaced, where the loop goes on before comparing any
    // message.
    std::string message_start;  // of the refusal
  } cases[] = {
      {own, UpdateInstaller::self, ""},
      {"/usr/bin/env", UpdateInstaller::package_manager, "Quarrow was installed by the system's package manager"},
      {"/usr/local/../bin/env", UpdateInstaller::package_manager, "Quarrow was installed by the system's package manager"},
      {others.string(), UpdateInstaller::nobody, others.string() + " belongs to another user"},
      {"/usr/bin/quarrow-missing", UpdateInstaller::nobody, "could not read /usr/bin/quarrow-missing"},
      {"/proc/version", UpdateInstaller::nobody, "the folder /proc is not writable:"},
      {"", UpdateInstaller::nobody, "the program's path is unknown"},
  };
  for (const auto& [path, installer, message_start] : cases) {
    SCOPED_TRACE(path);
    auto checked = check_replaceable(path);
    // Success and UpdateInstaller::self must go together; each other installer comes back inside
    // the error.
    ASSERT_EQ(static_cast<bool>(checked), installer == UpdateInstaller::self);
    if (checked) continue;
    EXPECT_EQ(checked.error().installer, installer);
    EXPECT_TRUE(checked.error().message.starts_with(message_start)) << checked.error().message;
  }
  // The two entries are the files written above, so finding out whether the folder is writable may
  // not leave a trial file there.
  EXPECT_EQ(folder_entries(folder.path()).size(), 2u) << "the check leaves nothing behind";
}

TEST(ProcessControl, StartsTheInstalledProgram) {
  TemporaryFolder folder;
  const fs::path fifo = folder.path() / "started";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened without blocking, the reading end returns at once although nobody writes yet. It has to
  // be open before the program starts, because the script's own open for writing would otherwise
  // block until a reader came.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const fs::path program = folder.path() / "program";
  write_file(program, "#!/bin/sh\necho \"started $QUARROW_TEST_MARK\" > '" + fifo.string() + "'\n");

  // These three must be refused for different reasons: no execute permission, no file, and a
  // folder, whose execute bits do not make it a program.
  EXPECT_FALSE(check_startable(program)) << "not executable yet";
  EXPECT_FALSE(check_startable(folder.path() / "missing"));
  EXPECT_FALSE(check_startable(folder.path()));
  fs::permissions(program, fs::perms(0755));
  ASSERT_TRUE(check_startable(program));

  ::setenv("QUARROW_TEST_MARK", "with this environment", 1);
  // The variable is set just before the start and removed just after, so the mark can reach the
  // script only through the environment it was started with.
  ASSERT_TRUE(start_program({.program = program}));
  ::unsetenv("QUARROW_TEST_MARK");
  pollfd ready{reader, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10'000), 1) << "the program did not start";
  char text[64] = {};
  // Leaves room for a closing zero. An error or end of file gives a length of 0 or less, which
  // becomes an empty string below and fails the comparison.
  const ssize_t length = ::read(reader, text, sizeof text - 1);
  ::close(reader);
  EXPECT_EQ(std::string(text, length > 0 ? length : 0), "started with this environment\n");

  EXPECT_FALSE(start_program({.program = folder.path() / "missing"}));
}

TEST(ProcessControl, FindsTheProgramFileItRunsFromOrTheAppImage) {
  ::unsetenv("APPIMAGE");
  const InstalledProgram executable = find_installed_program();
  EXPECT_EQ(executable.path.filename(), "quarrow_host_tests");
  // /proc/self/exe leads to the running program's file whatever path it was started by, so it
  // serves as the independent answer.
  EXPECT_EQ(executable.identity, *identify_file("/proc/self/exe"));

  TemporaryFolder folder;
  const fs::path appimage = folder.path() / "Quarrow-x86_64.AppImage";
  write_file(appimage, kOldProgram);
  ::setenv("APPIMAGE", appimage.c_str(), 1);
  // The AppImage runtime puts the image's path in APPIMAGE. The running executable then lies
  // inside the mounted image, so the file to replace is the image, and both path and identity must
  // be the image's.
  const InstalledProgram image = find_installed_program();
  ::unsetenv("APPIMAGE");
  EXPECT_EQ(image.path, appimage);
  EXPECT_EQ(image.identity, *identify_file(appimage));
}

}  // namespace
}  // namespace quarrow::update_test
