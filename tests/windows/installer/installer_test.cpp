// The Windows installer and the update round trip, under Wine in a Wine prefix of their own: the
// installed program is installed_program.cpp, which updates itself through the update library.
#include <winsock2.h>  // before <windows.h>, as the loopback server's library needs

#include <windows.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/windows/windows_credential_vault.h"
#include "support/loopback_https_server.h"
#include "support/minisign_signer.h"
#include "support/test_ca.h"

namespace quarrow {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kFixtures = QUARROW_TEST_FIXTURES;
const fs::path kInstaller028 = QUARROW_TEST_INSTALLER_0_2_8;
// The adjacent literals join into one wide string at compile time, so QUARROW_TEST_APP_ID has to
// be a string literal.
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" QUARROW_TEST_APP_ID;
constexpr wchar_t kWebView2Key[] =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr std::string_view kWebView2Missing = "Quarrow needs the Microsoft Edge WebView2 Runtime";

// Binary mode keeps packages and line ends byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The variable must be set: _wgetenv gives null for an unset one, and no path can be built from
// that.
fs::path known_folder(const wchar_t* variable) { return fs::path(_wgetenv(variable)); }

// A program started with pipes for its standard input and output (its errors go to the output).
class Child {
 public:
  explicit Child(const std::vector<fs::path>& words) {
    // Both ends of each pipe start out inheritable, and the test's own ends are then taken out of
    // inheritance. A child that inherited the write end of its own input would never see that
    // input end after close_input().
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_input = nullptr;
    HANDLE child_output = nullptr;
    if (!::CreatePipe(&child_input, &input_, &inheritable, 0) || !::CreatePipe(&output_, &child_output, &inheritable, 0)) {
      ADD_FAILURE() << "no pipes";
      return;
    }
    ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    std::wstring line;
    for (const fs::path& word : words) line += (line.empty() ? L"\"" + word.wstring() + L"\"" : L" " + word.wstring());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    startup.hStdError = child_output;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write to the command line, hence the modifiable buffer. Handle
    // inheritance has to be on for the child to receive its pipe ends; the parent's copies of
    // those are closed below whether or not the start worked.
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
      ::CloseHandle(started.hThread);
      process_ = started.hProcess;
    } else {
      ADD_FAILURE() << "could not start " << words.front() << ": error " << ::GetLastError();
    }
    ::CloseHandle(child_input);
    ::CloseHandle(child_output);
  }
  // The input is closed before the wait: a program that reads its input to the end would otherwise
  // hold the destructor up for the full two minutes.
  ~Child() {
    close_input();
    wait();
    ::CloseHandle(output_);
  }

  // The next line without its end, or what is left when the program ends first.
  std::string read_line() {
    std::size_t end = std::string::npos;
    while ((end = pending_.find('\n')) == std::string::npos && read_more()) {
    }
    // With "started 0.2.9\r\nab" pending, end is 14: the line takes 14 characters and loses its
    // "\r", and 15 are erased, which leaves "ab". Without a line end, npos makes both calls take
    // everything.
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end == std::string::npos ? end : end + 1);
    std::erase(line, '\r');
    return line;
  }
  // The rest of the output once the program has ended, with line ends as "\n".
  std::string read_all() {
    // The two minutes of read_more() start anew with each piece, so a program that keeps printing
    // is read for as long as it runs.
    while (read_more()) {
    }
    std::string all = std::exchange(pending_, "");
    std::erase(all, '\r');
    return all;
  }
  // May be called repeatedly: run() and the tests call it early, and the destructor calls it
  // again.
  void close_input() {
    if (input_ != nullptr) ::CloseHandle(input_);
    input_ = nullptr;
  }
  // The exit status.
  DWORD wait() {
    // Without a process, after a failed start or once an earlier call has taken the status and
    // closed the handle, the answer is 0xFFFFFFFF.
    if (process_ == nullptr) return ~DWORD{0};
    ::WaitForSingleObject(process_, 120'000);
    ::GetExitCodeProcess(process_, &status_);
    ::CloseHandle(process_);
    process_ = nullptr;
    return status_;
  }

 private:
  // Adds what the program printed to pending_; false once it has ended and all is read, or after
  // two minutes. What it started may keep the pipe open after it has ended, so its end is the
  // program's, not the pipe's.
  bool read_more() {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
      DWORD available = 0;
      // Peeking first keeps ReadFile from blocking on an empty pipe that a program started by the
      // child still holds open. Asking for just the available bytes lets the read return at once.
      if (::PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        std::string piece(available, '\0');
        DWORD length = 0;
        ::ReadFile(output_, piece.data(), available, &length, nullptr);
        pending_.append(piece, 0, length);
        return true;
      }
      // The 10 ms wait is also the pause between two looks at the pipe.
      if (process_ == nullptr || ::WaitForSingleObject(process_, 10) == WAIT_OBJECT_0) {
        // Output may arrive between the peek above and the program's end. True without adding
        // anything makes the caller call again, and that call's first peek picks the output up.
        return ::PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr) && available > 0;
      }
    }
    return false;
  }

  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  // Bytes read from the pipe but not yet handed out, still with their "\r".
  std::string pending_;
  HANDLE process_ = nullptr;
  DWORD status_ = ~DWORD{0};
};

struct Ran {
  DWORD status;
  std::string output;
};

// Output is drained before the wait, because a child that fills the pipe blocks in its write and
// would not end. Closing the input first lets a program that reads it to the end finish. If the
// start failed, the output is empty and the status 0xFFFFFFFF.
Ran run(const std::vector<fs::path>& words) {
  Child child(words);
  child.close_input();
  std::string output = child.read_all();
  return {child.wait(), std::move(output)};
}

// The size goes in as bytes, not characters. A missing key or value, another type than REG_SZ, or
// a text too long for the buffer gives nullopt; RegGetValueW ends the text with a null itself.
std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, const wchar_t* value) {
  wchar_t text[1024];
  DWORD size = sizeof text;
  if (::RegGetValueW(root, key, value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(text);
}

// Sorted, since the order of a directory_iterator is unspecified and callers compare whole lists.
// A folder that cannot be opened gives an empty list through the error code.
std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Waits for `done` to hold, looking again every 50 ms, for up to a minute.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// A release service on loopback (feed at /feed, package at /installer) and, in this Wine prefix,
// a fresh 0.2.8 installation from its installer.
class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest() {
    // The handlers run on the server's threads while a test may be publishing, so feed_ and
    // package_ are read under mutex_. Both routes are in place before the server starts.
    server_.routes().Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      response.set_content(feed_, "application/json");
    });
    server_.routes().Get("/installer", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      response.set_content(package_, "application/octet-stream");
    });
    server_.start();
    std::ofstream(root_ca_file_, std::ios::binary) << ca_.certificate_pem();
    ::SetEnvironmentVariableW(L"QUARROW_TEST_STARTED_MARK", started_mark_.c_str());
    // A mark left by an earlier test would pass for a start of the new version. The variable set
    // above reaches the mark's writer by inheritance, from this process through the programs it
    // starts.
    fs::remove(started_mark_);
    // The installer of an earlier test may still be ending: its file is free once it has.
    EXPECT_TRUE(eventually([this] {
      std::error_code error;
      fs::remove_all(install_folder_, error);
      return !error;
    }));
  }
  ~InstallerTest() override {
    std::error_code ignored;
    fs::remove(root_ca_file_, ignored);
    fs::remove(started_mark_, ignored);
  }

  // A failed ASSERT leaves only this function, so the calling test still goes on to its next line.
  void install_028() {
    const Ran installed = run({kInstaller028, "/S"});
    ASSERT_EQ(installed.status, 0u) << installed.output;
    ASSERT_EQ(installed_version(), "Quarrow 0.2.8\n");
  }

  // Runs the file on disk, so it shows which version really lies there, whatever the registry
  // says. A failing program gives text such as "status 2", which no expected version equals.
  std::string installed_version() {
    const Ran answered = run({program(), "--self-check"});
    return answered.status == 0 ? answered.output : "status " + std::to_string(answered.status);
  }
  std::optional<std::wstring> registered(const wchar_t* value) { return registry_text(HKEY_CURRENT_USER, kUninstallKey, value); }

  // Offers `package` as 0.2.9 with the signature file whose base64 is `signature_base64`.
  void publish(std::string package, const std::string& signature_base64) {
    // Package and feed change under one lock, so no request is answered between the two
    // assignments.
    std::lock_guard lock(mutex_);
    package_ = std::move(package);
    feed_ = nlohmann::json{{"version", "0.2.9"},
                           {"notes", "Release notes"},
                           {"platforms", {{"windows-x86_64", {{"url", server_.url("/installer")}, {"signature", signature_base64}}}}}}
                .dump();
  }
  // The feed that the release tool signed, with the package at this server.
  void publish_release() {
    // Only the signature comes from the signed feed; version, notes and package address are those
    // that publish() writes.
    auto feed = nlohmann::json::parse(read_file(kFixtures / "feed.json"));
    publish(read_file(kFixtures / "quarrow-0.2.9-setup.exe"), feed["platforms"]["windows-x86_64"]["signature"]);
  }

  fs::path program() const { return install_folder_ / "quarrow.exe"; }
  std::vector<fs::path> update_command() const {
    // The key travels as one bare word of the command line, so the line end of its file has to go.
    std::string public_key = read_file(QUARROW_TEST_PUBLIC_KEY_FILE);
    while (public_key.ends_with('\n')) public_key.pop_back();
    return {program(), "--update", server_.url("/feed"), public_key, root_ca_file_};
  }

  // Declared before server_, whose initializer asks it for a certificate; members are initialized
  // in the order of their declaration.
  test::TestCa ca_;
  test::LoopbackHttpsServer server_{ca_.issue_server_certificate()};
  std::mutex mutex_;
  std::string feed_ = "{}";
  std::string package_;
  // The install folder and both temporary files have fixed names, so two of these tests cannot run
  // at the same time in one prefix.
  const fs::path install_folder_ = known_folder(L"LOCALAPPDATA") / "Programs" / "Quarrow";
  const fs::path root_ca_file_ = fs::temp_directory_path() / "quarrow-installer-test-ca.pem";
  const fs::path started_mark_ = fs::temp_directory_path() / "quarrow-installer-test-started";
};

TEST_F(InstallerTest, InstallsForThisUserWithAStartMenuEntryAndAnUninstaller) {
  const Ran installed = run({kInstaller028, "/S"});
  ASSERT_EQ(installed.status, 0u) << installed.output;
  // The whole listing is compared, so a file left over by the installer fails the test as well.
  EXPECT_EQ(folder_entries(install_folder_), (std::vector<std::string>{"quarrow.exe", "uninstall.exe"}));
  EXPECT_EQ(installed_version(), "Quarrow 0.2.8\n");
  EXPECT_TRUE(fs::exists(known_folder(L"APPDATA") / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Quarrow.lnk"));
  EXPECT_EQ(registered(L"DisplayName"), L"Quarrow");
  EXPECT_EQ(registered(L"DisplayVersion"), L"0.2.8");
  EXPECT_EQ(registered(L"InstallLocation"), install_folder_.wstring());
  EXPECT_EQ(registered(L"QuietUninstallString"), L"\"" + (install_folder_ / "uninstall.exe").wstring() + L"\" /S");
}

TEST_F(InstallerTest, SaysWhenTheWebView2RuntimeIsMissing) {
  const struct {
    const char* name;
    HKEY root;
    DWORD view;
    const wchar_t* version;  // none: no key
    bool missing;
  } cases[] = {
      {"no runtime", HKEY_CURRENT_USER, 0, nullptr, true},
      {"a per-user runtime", HKEY_CURRENT_USER, 0, L"120.0.2210.91", false},
      {"a per-machine runtime", HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"120.0.2210.91", false},
      {"a removed runtime's version", HKEY_CURRENT_USER, 0, L"0.0.0.0", true},
  };
  for (const auto& [name, root, view, version, missing] : cases) {
    SCOPED_TRACE(name);
    HKEY key = nullptr;
    if (version != nullptr) {
      // The value's size is in bytes and includes the ending null: "120.0.2210.91" has 13
      // characters, so 14 times 2 makes 28.
      ASSERT_EQ(::RegCreateKeyExW(root, kWebView2Key, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr), ERROR_SUCCESS);
      ::RegSetValueExW(key, L"pv", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                       static_cast<DWORD>((std::wcslen(version) + 1) * sizeof(wchar_t)));
      ::RegCloseKey(key);
    }
    const Ran installed = run({kInstaller028, "/S"});
    // Deleted before the checks, so that the next case starts without this one's runtime.
    if (version != nullptr) ::RegDeleteKeyExW(root, kWebView2Key, view, 0);
    EXPECT_EQ(installed.status, 0u);
    EXPECT_EQ(installed.output.find(kWebView2Missing) != std::string::npos, missing) << installed.output;
    EXPECT_EQ(installed_version(), "Quarrow 0.2.8\n") << "installed either way";
  }
}

TEST_F(InstallerTest, UninstallingKeepsTheSavedSignInUnlessAsked) {
  // The second pass installs over the uninstaller that the first one leaves behind.
  for (const bool forget : {false, true}) {
    SCOPED_TRACE(forget ? "/forget-sign-in" : "plain");
    install_028();
    WindowsCredentialVault vault;
    ASSERT_TRUE(vault.save_refresh_token("refresh-token-value"));
    // _?= runs the uninstaller in place and waits for it, which leaves the uninstaller itself.
    std::vector<fs::path> command = {install_folder_ / "uninstall.exe", "/S"};
    if (forget) command.push_back("/forget-sign-in");
    // This stays the last word and without quotes, as an NSIS uninstaller requires of _?=.
    command.push_back(L"_?=" + install_folder_.wstring());
    const Ran uninstalled = run(command);
    EXPECT_EQ(uninstalled.status, 0u) << uninstalled.output;
    EXPECT_EQ(folder_entries(install_folder_), std::vector<std::string>{"uninstall.exe"});
    EXPECT_FALSE(fs::exists(known_folder(L"APPDATA") / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Quarrow.lnk"));
    EXPECT_EQ(registered(L"DisplayName"), std::nullopt);
    auto token = vault.read_refresh_token();
    // The outer result tells whether the vault could be read, the inner one whether it held a
    // token. A failed read therefore does not pass for a forgotten sign-in.
    ASSERT_TRUE(token);
    EXPECT_EQ(*token, forget ? std::nullopt : std::optional<std::string>("refresh-token-value"));
    (void)vault.delete_refresh_token();
  }
}

TEST_F(InstallerTest, AnInstallationUpdatesItselfToTheSignedInstallerOfTheNextRelease) {
  install_028();
  publish_release();
  // Taken before the update starts, since a changed write time is the sign that the installer has
  // begun.
  const auto uninstaller_written = fs::last_write_time(install_folder_ / "uninstall.exe");
  Child updating(update_command());
  ASSERT_EQ(updating.read_line(), "started 0.2.9") << updating.read_all();
  // The installer has begun (it writes the uninstaller first) and waits for the program it
  // replaces to end.
  ASSERT_TRUE(eventually([&] { return fs::last_write_time(install_folder_ / "uninstall.exe") != uninstaller_written; }));
  // The old program is still running here, so neither its file nor the registered version may have
  // changed yet.
  EXPECT_EQ(installed_version(), "Quarrow 0.2.8\n");
  EXPECT_EQ(registered(L"DisplayVersion"), L"0.2.8");
  // The updating program reads its input until it closes, so this ends it and lets the waiting
  // installer go on.
  updating.close_input();
  EXPECT_EQ(updating.wait(), 0u);

  // The new version creates the mark before it writes to it, so an existing but empty file does
  // not count yet.
  ASSERT_TRUE(eventually([this] { return fs::exists(started_mark_) && !read_file(started_mark_).empty(); }))
      << "the installer did not start the new version";
  EXPECT_EQ(read_file(started_mark_), "Quarrow 0.2.9\n");
  EXPECT_EQ(installed_version(), "Quarrow 0.2.9\n");
  EXPECT_EQ(registered(L"DisplayVersion"), L"0.2.9");
}

TEST_F(InstallerTest, ATamperedInstallerIsRefusedAndNothingChanges) {
  install_028();
  const std::string installer = read_file(kFixtures / "quarrow-0.2.9-setup.exe");
  const std::string genuine = nlohmann::json::parse(read_file(kFixtures / "feed.json"))["platforms"]["windows-x86_64"]["signature"];
  std::string changed = installer;
  // Flips the lowest bit of the middle byte, for example 0x40 to 0x41: the size stays the same and
  // only the content differs from what was signed.
  changed[changed.size() / 2] ^= 0x01;
  // Each case names its own refusal, so a package turned down for a different reason fails the
  // test.
  const struct {
    const char* name;
    std::string package;
    std::string signature;
    std::string refusal;
  } cases[] = {
      {"a changed byte", changed, genuine, "the package's signature does not match"},
      {"signed for another platform", installer, test::to_base64(read_file(kFixtures / "wrong-platform.minisig")),
       "the signature does not name the platform windows-x86_64"},
      {"not a Windows program", read_file(kFixtures / "not-a-program"),
       test::to_base64(read_file(kFixtures / "not-a-program.minisig")), "the package is not a Windows program"},
  };
  // One installation serves all the cases, because a refused update has to leave it as it was.
  for (const auto& [name, package, signature, refusal] : cases) {
    SCOPED_TRACE(name);
    publish(package, signature);
    const Ran refused = run(update_command());
    EXPECT_EQ(refused.status, 1u);
    EXPECT_EQ(refused.output, "The update package was refused: " + refusal + "\n");
    EXPECT_EQ(installed_version(), "Quarrow 0.2.8\n");
    EXPECT_EQ(registered(L"DisplayVersion"), L"0.2.8");
    EXPECT_EQ(folder_entries(install_folder_), (std::vector<std::string>{"quarrow.exe", "uninstall.exe"}));
    // A mark would mean that a new version had been started in spite of the refusal.
    EXPECT_FALSE(fs::exists(started_mark_));
  }
}

}  // namespace
}  // namespace quarrow
