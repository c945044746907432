#include "update/updater.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command/host_events.h"
#include "update/executable_replacement.h"
#include "update/updater_operations.h"
#include "update/process_control.h"
#include "update/release_platform.h"
#include "support/gate.h"
#include "support/loopback_https_server.h"
#include "support/minisign_signer.h"
#include "support/test_ca.h"

namespace quarrow {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kOldProgram = "#!/bin/sh\necho old\n";

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A program's contents as a failure shows them: a release by its length and its self-check answer.
std::string shown(const std::string& contents) {
  constexpr std::size_t kShort = 200;
  if (contents.size() <= kShort) return contents;
  return std::to_string(contents.size()) + " bytes ending in " + contents.substr(contents.size() - 40);
}

// A release: an executable for this machine that answers its self-check with `self_check`
// ("<exit status>:<text printed>", or "hang"), after `padding`.
std::string release_program(const std::string& self_check, const std::string& padding = "") {
  static const std::string program = read_file(QUARROW_TEST_RELEASE_PROGRAM);
  return program + padding + "\nself-check:" + self_check;
}

// What a release of `version` answers to its self-check.
std::string answering(const std::string& version) { return "0:Quarrow " + version + "\n"; }

// The trusted comment that the release tool writes for `version`.
std::string signed_as(const std::string& version) {
  return "version:" + version + " platform:" + std::string(kReleasePlatform) + " file:quarrow";
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "quarrow-update-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// What a download reported, in order: "started:<length or none>", "chunks:<sum of chunk bytes>"
// (consecutive chunks added up), "finished".
class ProgressLog {
 public:
  DownloadProgress sink() {
    return {
        .started = [this](std::optional<std::uint64_t> length) {
          add(length ? "started:" + std::to_string(*length) : "started:none");
        },
        .chunk = [this](std::uint64_t bytes) {
          std::lock_guard lock(mutex_);
          if (entries_.empty() || !entries_.back().starts_with("chunks:")) entries_.push_back("chunks:0");
          entries_.back() = "chunks:" + std::to_string(std::stoull(entries_.back().substr(7)) + bytes);
        },
        .finished = [this] { add("finished"); },
    };
  }
  std::vector<std::string> entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// A release service on loopback (feed at /feed, package at /package) and an installed "program"
// in a temporary folder, version 0.2.8.
class UpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { signer_ = new test::MinisignSigner(); }
  static void TearDownTestSuite() { delete signer_; }

  UpdaterTest() {
    executable_ = folder_.path() / "quarrow";
    write_file(executable_, kOldProgram);
    fs::permissions(executable_, fs::perms(0755));
    server_.routes().Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      if (feed_status_ != 200) response.status = feed_status_;
      response.set_content(feed_, "application/json");
    });
    server_.routes().Get("/slow-feed", [this](const httplib::Request&, httplib::Response& response) {
      // Answers only once the client has given up; what it says is never read.
      gate_.wait();
      response.set_content("{}", "application/json");
    });
    server_.routes().Get("/package", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      if (!announce_length_) {
        response.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
          std::lock_guard lock(mutex_);
          for (std::size_t offset = 0; offset < package_.size(); offset += 4096) {
            if (!sink.write(package_.data() + offset, std::min<std::size_t>(4096, package_.size() - offset))) return false;
          }
          sink.done();
          return true;
        });
      } else {
        response.set_content(package_, "application/octet-stream");
      }
    });
    server_.routes().Get("/endless", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
        const std::string block(65536, 'x');
        return sink.write(block.data(), block.size());
      });
    });
    server_.start();
  }
  ~UpdaterTest() override { gate_.open(); }

  // Publishes `package` as `version`, signed with the trusted comment `comment`.
  void publish(const std::string& version, const std::string& package, const std::string& comment,
               const std::string& path = "/package") {
    std::lock_guard lock(mutex_);
    package_ = package;
    feed_ = nlohmann::json{{"version", version},
                           {"notes", "Release notes"},
                           {"pub_date", "2026-12-01T10:00:00Z"},
                           {"platforms",
                            {{"linux-x86_64",
                              {{"url", server_.url(path)}, {"signature", test::to_base64(signer_->sign(package, comment))}}}}}}
                .dump();
  }

  void publish_feed(std::string feed, int status = 200) {
    std::lock_guard lock(mutex_);
    feed_ = std::move(feed);
    feed_status_ = status;
  }

  // An updater of the installed program as it is now, with `adjust`'s changes to its settings.
  Updater make_updater(const std::function<void(UpdaterSettings&)>& adjust = {}) {
    auto started_from = identify_file(executable_);
    UpdaterSettings settings{.feed_url = server_.url("/feed"),
                             .public_key = signer_->public_key_base64(),
                             .running_version = "0.2.8",
                             .executable = executable_,
                             .started_from = started_from ? std::optional(*started_from) : std::nullopt,
                             .max_package_bytes = 1 << 20,
                             .progress_interval = 0ms};
    if (adjust) adjust(settings);
    return Updater(*client_, std::move(settings));
  }

  // Checks, then downloads what was found; the download's failure text, or "" on success.
  std::string check_and_download(Updater& updater, ProgressLog& log) {
    auto found = updater.check(5s);
    if (!found || !*found) return "<no release found>";
    auto downloaded = updater.download((*found)->version, log.sink());
    return downloaded ? "" : downloaded.error();
  }

  static test::MinisignSigner* signer_;
  test::TestCa ca_;
  test::LoopbackHttpsServer server_{ca_.issue_server_certificate()};
  std::unique_ptr<HttpClient> client_ = std::move(*HttpClient::create({.extra_root_pem = ca_.certificate_pem()}));
  test::Gate gate_;
  TemporaryFolder folder_;
  fs::path executable_;
  std::mutex mutex_;
  std::string feed_ = "{}";
  int feed_status_ = 200;
  std::string package_;
  bool announce_length_ = true;
};

test::MinisignSigner* UpdaterTest::signer_ = nullptr;

TEST_F(UpdaterTest, CheckAnswersOnlyAStrictlyNewerRelease) {
  Updater updater = make_updater();
  for (const auto& [version, found] : {std::pair{"0.2.9", true}, {"0.2.10", true}, {"0.2.8", false}, {"0.1.99", false}}) {
    SCOPED_TRACE(version);
    publish(version, "package", std::string("version:") + version);
    auto release = updater.check(5s);
    ASSERT_TRUE(release) << release.error();
    EXPECT_EQ(release->has_value(), found);
    if (found) {
      EXPECT_EQ((*release)->version, version);
      EXPECT_EQ((*release)->notes, "Release notes");
    }
  }
}

TEST_F(UpdaterTest, CheckFailsOnAMalformedFeedAFailedAnswerAndTheTimeLimit) {
  Updater updater = make_updater();
  publish_feed(R"({"version":"0.2.9"})");
  EXPECT_FALSE(updater.check(5s));
  publish_feed(R"({"error":"No release published"})", 404);
  EXPECT_FALSE(updater.check(5s));

  Updater slow = make_updater([this](UpdaterSettings& settings) { settings.feed_url = server_.url("/slow-feed"); });
  const auto start = std::chrono::steady_clock::now();
  auto timed_out = slow.check(300ms);
  EXPECT_FALSE(timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  gate_.open();

  Updater unkeyed(*client_, {.feed_url = server_.url("/feed"), .public_key = "", .running_version = "0.2.8"});
  publish("0.2.9", "package", "version:0.2.9");
  EXPECT_FALSE(unkeyed.check(5s)) << "a build without a key never offers a release";
}

TEST_F(UpdaterTest, DownloadReportsProgressWithAndWithoutALengthThenInstallReplacesTheProgram) {
  const std::string package = release_program(answering("0.2.9"), std::string(100'000, '#'));
  for (bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "announced length" : "chunked");
    announce_length_ = announced;
    publish("0.2.9", package, "timestamp:1\tfile:quarrow\tversion:0.2.9\tplatform:" + std::string(kReleasePlatform));
    Updater updater = make_updater();
    ProgressLog log;
    ASSERT_EQ(check_and_download(updater, log), "");
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{announced ? "started:" + std::to_string(package.size()) : "started:none",
                                        "chunks:" + std::to_string(package.size()), "finished"}));
    EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram)) << "downloading installs nothing";

    ASSERT_TRUE(updater.install("0.2.9"));
    EXPECT_EQ(shown(read_file(executable_)), shown(package));
    EXPECT_EQ(fs::status(executable_).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(folder_entries(folder_.path()), std::vector<std::string>{"quarrow"});
    EXPECT_FALSE(updater.install("0.2.9")) << "a package installs once";
    write_file(executable_, kOldProgram);
  }
}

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

TEST_F(UpdaterTest, RefusesPackagesWhoseSignatureNamesAnotherVersionOrPlatform) {
  const std::string platform = " platform:" + std::string(kReleasePlatform);
  const struct {
    const char* name;
    std::string comment;
  } cases[] = {
      {"an older release replayed", "version:0.2.7" + platform},
      {"the running release replayed", "version:0.2.8" + platform},
      {"another newer release", "version:0.2.10" + platform},
      {"no version", "timestamp:1\tfile:quarrow" + platform},
      {"two versions", "version:0.2.9 version:0.2.7" + platform},
      {"a version with a suffix", "version:0.2.9-rc1" + platform},
      {"no platform", "version:0.2.9 file:quarrow"},
      {"another platform", "version:0.2.9 platform:windows-x86_64"},
      {"a platform with a suffix", "version:0.2.9" + platform + "-appimage"},
      {"two platforms", "version:0.2.9" + platform + " platform:windows-x86_64"},
  };
  for (const auto& [name, comment] : cases) {
    SCOPED_TRACE(name);
    publish("0.2.9", release_program(answering("0.2.9")), comment);
    Updater updater = make_updater();
    ProgressLog log;
    EXPECT_TRUE(check_and_download(updater, log).starts_with("The update package was refused: the sign"));
    EXPECT_FALSE(updater.install("0.2.9"));
    EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram));
  }
}

TEST_F(UpdaterTest, RefusesAChangedPackageAndOneSignedByAnotherKey) {
  Updater updater = make_updater();
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"));
  {
    std::lock_guard lock(mutex_);
    package_[3] ^= 0x20;
  }
  ProgressLog log;
  EXPECT_NE(check_and_download(updater, log), "");

  test::MinisignSigner other;
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"));
  Updater other_key(*client_, {.feed_url = server_.url("/feed"),
                               .public_key = other.public_key_base64(),
                               .running_version = "0.2.8",
                               .executable = executable_});
  EXPECT_NE(check_and_download(other_key, log), "");
  EXPECT_FALSE(other_key.install("0.2.9"));
  EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram));
}

TEST_F(UpdaterTest, CapsTheDownloadWhetherTheLengthIsAnnouncedOrNot) {
  const std::string package = release_program(answering("0.2.9"));
  const std::string over_cap =
      "Could not download the update: the package is larger than " + std::to_string(package.size() - 1) + " bytes";
  publish("0.2.9", package, signed_as("0.2.9"));
  ProgressLog at_cap;
  Updater exact = make_updater([&](UpdaterSettings& settings) { settings.max_package_bytes = package.size(); });
  EXPECT_EQ(check_and_download(exact, at_cap), "");

  for (bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "announced length" : "chunked");
    announce_length_ = announced;
    Updater capped = make_updater([&](UpdaterSettings& settings) { settings.max_package_bytes = package.size() - 1; });
    ProgressLog log;
    EXPECT_EQ(check_and_download(capped, log), over_cap);
    if (announced) {
      EXPECT_EQ(log.entries(), std::vector<std::string>{}) << "refused before any byte";
    }
  }

  publish("0.2.9", package, signed_as("0.2.9"), "/endless");
  Updater endless = make_updater();
  ProgressLog log;
  EXPECT_EQ(check_and_download(endless, log), "Could not download the update: the package is larger than 1048576 bytes");
  EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram));
}

TEST_F(UpdaterTest, DownloadsOnlyTheReleaseTheLastCheckFound) {
  Updater updater = make_updater();
  ProgressLog log;
  EXPECT_FALSE(updater.download("0.2.9", log.sink())) << "no check yet";
  publish("0.2.9", "#!/bin/sh\n", "version:0.2.9");
  ASSERT_TRUE(updater.check(5s));
  EXPECT_FALSE(updater.download("0.3.0", log.sink()));
  EXPECT_EQ(log.entries(), std::vector<std::string>{});
  EXPECT_FALSE(updater.install("0.2.9")) << "nothing downloaded";
}

// The release program with its ELF header changed at `offset` to `value` (one byte or two).
std::string with_header_field(std::string program, std::size_t offset, std::uint16_t value, std::size_t width) {
  std::memcpy(program.data() + offset, &value, width);
  return program;
}

TEST_F(UpdaterTest, RefusesPackagesThatAreNotExecutablesForThisMachine) {
  const std::string program = release_program(answering("0.2.9"));
  const std::uint16_t kOtherMachine = kReleasePlatform == "linux-x86_64" ? EM_AARCH64 : EM_X86_64;
  const struct {
    const char* name;
    std::string package;
  } cases[] = {
      {"a script", "#!/bin/sh\necho new\n" + std::string(100, '#')},
      {"an ELF header cut short", program.substr(0, 40)},
      {"32-bit", with_header_field(program, EI_CLASS, ELFCLASS32, 1)},
      {"big-endian", with_header_field(program, EI_DATA, ELFDATA2MSB, 1)},
      {"another machine", with_header_field(program, offsetof(Elf64_Ehdr, e_machine), kOtherMachine, 2)},
      {"an object file", with_header_field(program, offsetof(Elf64_Ehdr, e_type), ET_REL, 2)},
      {"a core dump", with_header_field(program, offsetof(Elf64_Ehdr, e_type), ET_CORE, 2)},
  };
  for (const auto& [name, package] : cases) {
    SCOPED_TRACE(name);
    publish("0.2.9", package, signed_as("0.2.9"));
    Updater updater = make_updater();
    ProgressLog log;
    const std::string refusal = check_and_download(updater, log);
    EXPECT_TRUE(refusal.starts_with("The update package was refused: the package is not ")) << refusal;
    EXPECT_FALSE(updater.install("0.2.9"));
    EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram));
  }
}

TEST_F(UpdaterTest, InstallsOnlyANewProgramThatPassesItsSelfCheck) {
  const struct {
    const char* name;
    std::string self_check;
    std::string refusal;  // "" for an installation
  } cases[] = {
      {"fails", "3:", "it exited with status 3"},
      {"names another version", answering("0.2.7"), "it did not answer as Quarrow 0.2.9"},
      {"names no version", "0:", "it did not answer as Quarrow 0.2.9"},
      {"never answers", "hang", "it did not answer within 300 ms"},
      {"answers as the release", answering("0.2.9"), ""},
  };
  for (const auto& [name, self_check, refusal] : cases) {
    SCOPED_TRACE(name);
    const std::string package = release_program(self_check);
    publish("0.2.9", package, signed_as("0.2.9"));
    // Only the program that never answers is waited for as briefly as that.
    const auto time_limit = self_check == "hang" ? 300ms : 20'000ms;
    Updater updater =
        make_updater([time_limit](UpdaterSettings& settings) { settings.self_check_time_limit = time_limit; });
    ProgressLog log;
    ASSERT_EQ(check_and_download(updater, log), "");
    auto installed = updater.install("0.2.9");
    EXPECT_EQ(installed ? "" : installed.error(),
              refusal.empty() ? "" : "The update could not be installed: the new program failed its self-check: " + refusal);
    EXPECT_EQ(shown(read_file(executable_)), shown(refusal.empty() ? package : kOldProgram));
    EXPECT_EQ(folder_entries(folder_.path()), std::vector<std::string>{"quarrow"});
  }
}

TEST_F(UpdaterTest, NeverReplacesAProgramThatChangedSinceThisOneStarted) {
  const std::string package = release_program(answering("0.2.9"));
  const std::string newer = "#!/bin/sh\necho 0.3.0\n";
  const std::string changed =
      "The update could not be installed: " + executable_.string() +
      " has changed since Quarrow started; another window may have installed an update";
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"another file put in its place",
       [&] {
         write_file(folder_.path() / "other", newer);
         fs::rename(folder_.path() / "other", executable_);
       }},
      {"the same file rewritten", [&] { write_file(executable_, newer); }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    write_file(executable_, kOldProgram);
    publish("0.2.9", package, signed_as("0.2.9"));
    Updater updater = make_updater();
    ProgressLog log;
    ASSERT_EQ(check_and_download(updater, log), "");
    change();
    auto installed = updater.install("0.2.9");
    EXPECT_EQ(installed ? "" : installed.error(), changed);
    EXPECT_EQ(shown(read_file(executable_)), shown(newer));
  }
}

TEST_F(UpdaterTest, WaitsForNoOtherInstallationInTheSameFolder) {
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"));
  Updater updater = make_updater();
  ProgressLog log;
  ASSERT_EQ(check_and_download(updater, log), "");
  // Another copy of the program in the middle of its own installation.
  const int folder = ::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  write_file(folder_.path() / ".quarrow.update-notes", "kept");
  write_file(folder_.path() / ".other.update-a1B2c3", "kept");
  fs::permissions(executable_, fs::perms(06755));
  Updater updater = make_updater();
  ProgressLog log;
  ASSERT_EQ(check_and_download(updater, log), "");
  ASSERT_TRUE(updater.install("0.2.9"));
  EXPECT_EQ(shown(read_file(executable_)), shown(package));
  EXPECT_EQ(fs::status(executable_).permissions(), fs::perms(0755)) << "no set-user-ID or set-group-ID bit";
  auto entries = folder_entries(folder_.path());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{".other.update-a1B2c3", ".quarrow.update-notes", "quarrow"}));
}

TEST_F(UpdaterTest, InstallsNothingWithoutTheIdentityOfTheFileItStartedFrom) {
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"));
  Updater updater = make_updater([](UpdaterSettings& settings) { settings.started_from.reset(); });
  ProgressLog log;
  ASSERT_EQ(check_and_download(updater, log), "");
  auto installed = updater.install("0.2.9");
  EXPECT_EQ(installed ? "" : installed.error(),
            "The update could not be installed: the program's file could not be read when Quarrow started");
  EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram));
}

TEST_F(UpdaterTest, ChecksOnlyAnHttpsFeed) {
  httplib::Server plain;
  plain.Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    response.set_content(feed_, "application/json");
  });
  const int port = plain.bind_to_any_port("127.0.0.1");
  std::thread listener([&plain] { plain.listen_after_bind(); });
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"));
  Updater updater = make_updater([port](UpdaterSettings& settings) {
    settings.feed_url = "http://127.0.0.1:" + std::to_string(port) + "/feed";
  });
  auto checked = updater.check(5s);
  plain.stop();
  listener.join();
  EXPECT_EQ(checked ? "<a release>" : checked.error(), "Could not check for updates: the feed URL is not an https URL");
}

TEST_F(UpdaterTest, ADownloadBelowTheSpeedFloorFails) {
  // 20 bytes a second, for as long as the client listens.
  server_.routes().Get("/trickle", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(50ms);
      return sink.write("\x7f", 1);
    });
  });
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"), "/trickle");
  Updater updater = make_updater([](UpdaterSettings& settings) {
    settings.download_speed_floor = {.bytes_per_second = 1024, .span = 500ms};
    settings.download_time_limit = 20s;
  });
  ProgressLog log;
  EXPECT_EQ(check_and_download(updater, log),
            "Could not download the update: the download was slower than 1024 bytes a second over 500 ms");
  EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram));
}

TEST_F(UpdaterTest, CancellingStopsTheDownloadOrTheInstallationOfWhatItFetched) {
  const std::string package = release_program(answering("0.2.9"));
  // The package's first bytes, then nothing until the test ends.
  server_.routes().Get("/stalled", [this, package](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream",
                                          [this, package](std::size_t offset, httplib::DataSink& sink) {
                                            if (offset > 0) gate_.wait();
                                            return sink.write(package.data(), 1000);
                                          });
  });
  publish("0.2.9", package, signed_as("0.2.9"), "/stalled");
  Updater updater = make_updater([](UpdaterSettings& settings) { settings.download_time_limit = 20s; });
  ASSERT_TRUE(updater.check(5s));
  test::Gate started;
  DownloadProgress progress{.started = [&started](std::optional<std::uint64_t>) { started.open(); },
                            .chunk = [](std::uint64_t) {},
                            .finished = [] {}};
  Result<void> downloaded;
  std::thread download([&] { downloaded = updater.download("0.2.9", progress); });
  started.wait();
  updater.cancel();
  download.join();
  EXPECT_EQ(downloaded ? "" : downloaded.error(), "Could not download the update: the update was cancelled");

  // Fetched whole, then cancelled before the installation begins.
  publish("0.2.9", package, signed_as("0.2.9"));
  ProgressLog log;
  ASSERT_EQ(check_and_download(updater, log), "");
  updater.cancel();
  auto installed = updater.install("0.2.9");
  EXPECT_EQ(installed ? "" : installed.error(), "The update could not be installed: the update was cancelled");
  EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram));

  // A cancel with nothing under way stops nothing that comes later.
  updater.cancel();
  ASSERT_EQ(check_and_download(updater, log), "");
  ASSERT_TRUE(updater.install("0.2.9"));
  EXPECT_EQ(shown(read_file(executable_)), shown(package));
}

class RecordingEvents : public HostEvents {
 public:
  void emit(std::string_view event, nlohmann::ordered_json payload) override {
    std::lock_guard lock(mutex_);
    emitted_.push_back(std::string(event) + " " + payload.dump());
  }
  std::vector<std::string> emitted() {
    std::lock_guard lock(mutex_);
    return emitted_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> emitted_;
};

TEST_F(UpdaterTest, OperationsAnswerThePageAndReportProgressAsEvents) {
  const std::string package = release_program(answering("0.2.9"));
  publish("0.2.9", package, signed_as("0.2.9"));
  // Chunks are reported at most once an hour: here, once at the end.
  Updater updater = make_updater([](UpdaterSettings& settings) { settings.progress_interval = 1h; });
  RecordingEvents events;
  CommandTable table;
  add_updater_operations(table, updater, events);
  auto call = [&table](std::string_view name, const nlohmann::json& arguments) {
    const CommandTable::Handler* handler = table.find(name);
    EXPECT_NE(handler, nullptr) << name;
    return handler ? (*handler)(arguments) : CommandOutcome{false, ""};
  };

  EXPECT_FALSE(call("updater:check", nlohmann::json::object()).ok) << "the time limit is required";
  const CommandOutcome checked = call("updater:check", {{"timeout", 15000}});
  ASSERT_TRUE(checked.ok) << checked.json;
  const auto release = nlohmann::json::parse(checked.json);
  EXPECT_EQ(release["version"], "0.2.9");
  EXPECT_EQ(release["currentVersion"], "0.2.8");
  EXPECT_EQ(release["notes"], "Release notes");
  EXPECT_EQ(release["date"], "2026-12-01T10:00:00Z");
  EXPECT_FALSE(release.contains("rawJson")) << "the feed document stays in the host";
  EXPECT_EQ(release["installer"], "self");

  const CommandOutcome installed = call("updater:download_and_install", {{"version", "0.2.9"}});
  EXPECT_TRUE(installed.ok) << installed.json;
  EXPECT_EQ(installed.json, "null");
  const std::string length = std::to_string(package.size());
  EXPECT_EQ(events.emitted(), (std::vector<std::string>{
                                  R"(updater:progress {"kind":"started","contentLength":)" + length + "}",
                                  R"(updater:progress {"kind":"chunk","chunkLength":)" + length + "}",
                                  R"(updater:progress {"kind":"finished"})",
                              }));
  EXPECT_EQ(shown(read_file(executable_)), shown(package));

  const CommandOutcome refused = call("updater:install", {{"version", "0.2.9"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(nlohmann::json::parse(refused.json).is_string()) << "failures are plain text";

  const CommandOutcome cancelled = call("updater:cancel", nlohmann::json::object());
  EXPECT_TRUE(cancelled.ok) << "with nothing to stop";
  EXPECT_EQ(cancelled.json, "null");

  publish("0.2.8", package, signed_as("0.2.8"));
  const CommandOutcome current = call("updater:check", {{"timeout", 15000}});
  ASSERT_TRUE(current.ok);
  EXPECT_EQ(current.json, "null");
}

Result<void> accept_any(const fs::path&) { return {}; }

TEST(ExecutableReplacement, LeavesTheOldFileWholeWhenWritingFails) {
  TemporaryFolder folder;
  const fs::path target = folder.path() / "quarrow";
  write_file(target, kOldProgram);
  // Files may not grow past 64 bytes: the new file's write fails as on a full disk.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit small{64, limit.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto replaced = replace_executable(target, *identify_file(target), std::string(1000, 'n'), accept_any);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_FALSE(replaced);
  EXPECT_TRUE(replaced.error().starts_with("could not write the new program")) << replaced.error();
  EXPECT_EQ(read_file(target), kOldProgram);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"quarrow"});
}

TEST(ExecutableReplacement, FailsCleanlyWhereNothingMayBeWrittenOrReplaced) {
  // /proc refuses new files to everyone, root included.
  const std::string before = read_file("/proc/version");
  auto unwritable = replace_executable("/proc/version", *identify_file("/proc/version"), "new", accept_any);
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().substr(0, 33), "the folder /proc is not writable:");
  EXPECT_EQ(read_file("/proc/version"), before);

  TemporaryFolder folder;
  const fs::path occupied = folder.path() / "quarrow";
  fs::create_directories(occupied / "inside");
  auto not_replaced = replace_executable(occupied, *identify_file(occupied), "new", accept_any);
  ASSERT_FALSE(not_replaced);
  EXPECT_TRUE(fs::is_directory(occupied / "inside"));
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"quarrow"});

  EXPECT_FALSE(replace_executable(folder.path() / "missing", FileIdentity{}, "new", accept_any));
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"quarrow"});
}

TEST(ExecutableReplacement, KnowsWhoInstallsTheUpdatesOfAProgramByItsOwnerAndFolder) {
  TemporaryFolder folder;
  write_file(folder.path() / "quarrow", kOldProgram);
  const std::string own = (folder.path() / "quarrow").string();
  const fs::path others = folder.path() / "others";
  write_file(others, kOldProgram);
  ASSERT_EQ(::chown(others.c_str(), ::geteuid() + 1, ::getegid()), 0) << std::strerror(errno);
  const struct {
    std::string path;
    UpdateInstaller installer;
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
    ASSERT_EQ(static_cast<bool>(checked), installer == UpdateInstaller::self);
    if (checked) continue;
    EXPECT_EQ(checked.error().installer, installer);
    EXPECT_TRUE(checked.error().message.starts_with(message_start)) << checked.error().message;
  }
  EXPECT_EQ(folder_entries(folder.path()).size(), 2u) << "the check leaves nothing behind";
}

TEST(ProcessControl, StartsTheInstalledProgram) {
  TemporaryFolder folder;
  const fs::path fifo = folder.path() / "started";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const fs::path program = folder.path() / "program";
  write_file(program, "#!/bin/sh\necho \"started $QUARROW_TEST_MARK\" > '" + fifo.string() + "'\n");

  EXPECT_FALSE(check_startable(program)) << "not executable yet";
  EXPECT_FALSE(check_startable(folder.path() / "missing"));
  EXPECT_FALSE(check_startable(folder.path()));
  fs::permissions(program, fs::perms(0755));
  ASSERT_TRUE(check_startable(program));

  ::setenv("QUARROW_TEST_MARK", "with this environment", 1);
  ASSERT_TRUE(start_program({.program = program}));
  ::unsetenv("QUARROW_TEST_MARK");
  pollfd ready{reader, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10'000), 1) << "the program did not start";
  char text[64] = {};
  const ssize_t length = ::read(reader, text, sizeof text - 1);
  ::close(reader);
  EXPECT_EQ(std::string(text, length > 0 ? length : 0), "started with this environment\n");

  EXPECT_FALSE(start_program({.program = folder.path() / "missing"}));
}

TEST(ProcessControl, FindsTheProgramFileItRunsFromOrTheAppImage) {
  ::unsetenv("APPIMAGE");
  const InstalledProgram executable = find_installed_program();
  EXPECT_EQ(executable.path.filename(), "quarrow_host_tests");
  EXPECT_EQ(executable.identity, *identify_file("/proc/self/exe"));

  TemporaryFolder folder;
  const fs::path appimage = folder.path() / "Quarrow-x86_64.AppImage";
  write_file(appimage, kOldProgram);
  ::setenv("APPIMAGE", appimage.c_str(), 1);
  const InstalledProgram image = find_installed_program();
  ::unsetenv("APPIMAGE");
  EXPECT_EQ(image.path, appimage);
  EXPECT_EQ(image.identity, *identify_file(appimage));
}

}  // namespace
}  // namespace quarrow
