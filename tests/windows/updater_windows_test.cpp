// The updater's Windows forms: installer packages (PE), the installation handed to the installer,
// its lock on the folder, and starting and finding the program.
#include <winsock2.h>  // before <windows.h>, as the loopback server's library needs

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "update/executable_replacement.h"
#include "update/process_control.h"
#include "updater_fixture.h"

namespace quarrow::update_test {
namespace {

// The release program with `bytes` written at `offset`.
std::string with_bytes(std::string program, std::size_t offset, std::string_view bytes) {
  // As long as the bytes fit, as many go out as come in, so the offsets behind them stay valid. An
  // offset past the end throws std::out_of_range.
  program.replace(offset, bytes.size(), bytes);
  return program;
}

// The MS-DOS header keeps the PE header's offset in the four bytes at 0x3c. Copying them avoids
// reading through a pointer that may be unaligned, and needs a program of at least 64 bytes.
std::uint32_t pe_header_offset(const std::string& program) {
  std::uint32_t offset = 0;
  std::memcpy(&offset, program.data() + 0x3c, sizeof offset);
  return offset;
}

// The cases cut from the release program each spoil one place of it, so a wrong acceptance points
// at the check for that place. Offsets count from the PE signature: 4 is the machine field, 22 the
// characteristics, 18 bytes into the file header behind the four signature bytes.
TEST_F(UpdaterTest, RefusesPackagesThatAreNotInstallersForThisMachine) {
  const std::string program = release_program(answering("0.2.9"));
  const std::size_t pe = pe_header_offset(program);
  std::uint16_t characteristics = 0;
  std::memcpy(&characteristics, program.data() + pe + 22, sizeof characteristics);
  // Adds the DLL flag and keeps the others, so nothing else in the field can cause the refusal.
  characteristics |= 0x2000;
  // Numbers are little-endian: \x4c\x01 is machine 0x014c, and \xff\xff\xff\x0f an offset of
  // 0x0fffffff, far behind the last byte. The header cut to 40 bytes ends before 0x3c, where the
  // offset would stand.
  const std::vector<NamedPackage> cases = {
      {"a script", "#!/bin/sh\necho new\n" + std::string(100, '#')},
      {"an ELF executable", "\x7f" "ELF" + std::string(200, '\0')},
      {"an MS-DOS header cut short", program.substr(0, 40)},
      {"no PE signature", with_bytes(program, pe, "NE")},
      {"a PE header past the end", with_bytes(program, 0x3c, std::string("\xff\xff\xff\x0f", 4))},
      {"32-bit x86", with_bytes(program, pe + 4, std::string("\x4c\x01", 2))},
      {"64-bit ARM", with_bytes(program, pe + 4, std::string("\x64\xaa", 2))},
      {"a DLL", with_bytes(program, pe + 22, std::string(reinterpret_cast<const char*>(&characteristics), 2))},
  };
  expect_each_refused_as_no_program(cases);
}

TEST_F(UpdaterTest, HandsTheInstallationToTheInstallerWhichWaitsForThisProcessToEnd) {
  const std::string package = release_program(answering("0.2.9"));
  publish("0.2.9", package, signed_as("0.2.9"));
  // Declared outside the block, so that its hold on the installer outlives the updater.
  ProgramStart start;
  {
    Updater updater = make_updater();
    ProgressLog log;
    ASSERT_EQ(check_and_download(updater, log), "");
    EXPECT_EQ(updater.new_version_start().program, executable_) << "before an installation, the program";
    ASSERT_TRUE(updater.install("0.2.9"));

    // The same call that named the program before the installation now names the installer, stored
    // beside it.
    start = updater.new_version_start();
    EXPECT_EQ(start.program.parent_path(), executable_.parent_path());
    EXPECT_TRUE(start.program.filename().string().starts_with(".quarrow.update-")) << start.program;
    EXPECT_EQ(start.program.extension(), ".exe");
    // Compared as a whole, so the order counts too, with the folder last. The process to wait for
    // is this one: Windows does not let a program file be overwritten while it runs.
    EXPECT_EQ(start.arguments, (std::vector<std::string>{"/S", "/wait-for=" + std::to_string(::GetCurrentProcessId()),
                                                         "/start", "/D=" + executable_.parent_path().string()}));
    EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram)) << "the installer replaces it, later";
    // Until the installer starts, nobody changes or removes it.
    EXPECT_FALSE(::DeleteFileW(start.program.c_str()));
    // This open shares reading, so a handle that merely reads the installer would not clash with
    // it. The refusal comes from what the holder itself does not share.
    EXPECT_EQ(::CreateFileW(start.program.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
  }
  // Both have let go after this: the updater ended with the block, and the hold is released here.
  start.hold.reset();
  EXPECT_TRUE(::DeleteFileW(start.program.c_str())) << "free once the updater is gone";
}

TEST_F(UpdaterTest, RefusesToInstallWhileAnotherCopysInstallerIsPending) {
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"));
  // Both download before either installs, so the second gets as far as the first and is stopped by
  // the installation itself.
  Updater first = make_updater();
  Updater second = make_updater();
  ProgressLog log;
  ASSERT_EQ(check_and_download(first, log), "");
  ASSERT_EQ(check_and_download(second, log), "");
  ASSERT_TRUE(first.install("0.2.9"));
  auto installed = second.install("0.2.9");
  EXPECT_EQ(installed ? "" : installed.error(),
            "The update could not be installed: another copy of Quarrow is installing an update in " +
                folder_.path().string());
  // The folder looks as it does after the first installation alone: the refused one left no file.
  EXPECT_EQ(folder_entries(folder_.path()), entries_after_installing(first, executable_));
}

// A leftover has to match at both ends of its name, .quarrow.update- in front and .exe behind. The
// two files that are kept match at one end each.
TEST_F(UpdaterTest, InstallingRemovesTheInstallersThatEarlierUpdatesLeft) {
  const std::string package = release_program(answering("0.2.9"));
  publish("0.2.9", package, signed_as("0.2.9"));
  // What earlier installations left behind, beside files that are not the updater's.
  write_file(folder_.path() / ".quarrow.update-a1B2c3.exe", "an earlier installer");
  write_file(folder_.path() / ".quarrow.update-notes.txt", "kept");
  write_file(folder_.path() / ".other.update-a1B2c3.exe", "kept");
  Updater updater = make_updater();
  ProgressLog log;
  ASSERT_EQ(check_and_download(updater, log), "");
  ASSERT_TRUE(updater.install("0.2.9"));
  std::vector<std::string> expected = entries_after_installing(updater, executable_);
  expected.insert(expected.end(), {".other.update-a1B2c3.exe", ".quarrow.update-notes.txt"});
  // Vectors compare by position, so the appended names have to be sorted in among the others.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_entries(folder_.path()), expected);
}

TEST(ExecutableReplacement, KnowsWhoInstallsTheUpdatesOfAProgram) {
  TemporaryFolder folder;
  write_file(folder.path() / "quarrow.exe", kOldProgram);
  EXPECT_TRUE(check_replaceable(folder.path() / "quarrow.exe")) << "this user's folder";
  for (const fs::path& path : {folder.path() / "missing.exe", fs::path()}) {
    auto checked = check_replaceable(path);
    // The check must fail before its error can be read. With no program at the path, there is
    // nobody to install its updates.
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().installer, UpdateInstaller::nobody);
  }
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"quarrow.exe"}) << "the check leaves nothing behind";
}

TEST(ProcessControl, StartsAProgramWithItsArgumentsAsWritten) {
  TemporaryFolder folder;
  const fs::path mark = folder.path() / "started.txt";
  const fs::path shell = fs::path(_wgetenv(L"SystemRoot")) / "system32" / "cmd.exe";
  EXPECT_FALSE(check_startable(folder.path() / "missing.exe"));
  EXPECT_FALSE(check_startable(folder.path()));
  ASSERT_TRUE(check_startable(shell));
  // The redirection works if the last argument reaches cmd without quotes, inside which > is plain
  // text. No space stands before the >, since echo would write it to the file too.
  ASSERT_TRUE(start_program({.program = shell, .arguments = {"/c", "echo", "started>" + mark.string()}}));
  // The shell may still be running here, so its text is looked for every 50 ms. The steady clock
  // keeps the 30 seconds independent of changes to the system time; once they pass, the comparison
  // below fails instead of the test hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (read_file(mark).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(read_file(mark), "started\r\n");
  EXPECT_FALSE(start_program({.program = folder.path() / "missing.exe"}));
}

TEST(ProcessControl, FindsTheProgramFileItRunsFrom) {
  const InstalledProgram executable = find_installed_program();
  // Tied to the name of the test executable: renaming that means changing this line.
  EXPECT_EQ(executable.path.filename(), "quarrow_host_tests.exe");
  ASSERT_TRUE(executable.identity);
  EXPECT_EQ(executable.identity, *identify_file(executable.path));
}

}  // namespace
}  // namespace quarrow::update_test
