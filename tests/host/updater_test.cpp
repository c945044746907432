#include "update/updater.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "command/host_events.h"
#include "update/executable_replacement.h"
#include "update/updater_operations.h"
#include "update/process_control.h"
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

  Updater make_updater(std::uint64_t max_package_bytes = 1 << 20, std::string feed_path = "/feed") {
    return Updater(*client_, {.feed_url = server_.url(feed_path),
                              .public_key = signer_->public_key_base64(),
                              .running_version = "0.2.8",
                              .executable = executable_,
                              .max_package_bytes = max_package_bytes,
                              .progress_interval = 0ms});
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

  Updater slow = make_updater(1 << 20, "/slow-feed");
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
  const std::string package = "#!/bin/sh\necho new\n" + std::string(100'000, '#') + "\n";
  for (bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "announced length" : "chunked");
    announce_length_ = announced;
    publish("0.2.9", package, "timestamp:1\tfile:quarrow\tversion:0.2.9");
    Updater updater = make_updater();
    ProgressLog log;
    ASSERT_EQ(check_and_download(updater, log), "");
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{announced ? "started:" + std::to_string(package.size()) : "started:none",
                                        "chunks:" + std::to_string(package.size()), "finished"}));
    EXPECT_EQ(read_file(executable_), kOldProgram) << "downloading installs nothing";

    ASSERT_TRUE(updater.install("0.2.9"));
    EXPECT_EQ(read_file(executable_), package);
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
  executable_ = "/usr/bin/quarrow";
  publish("0.2.9", "#!/bin/sh\necho new\n", "timestamp:1\tfile:quarrow\tversion:0.2.9");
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

TEST_F(UpdaterTest, RefusesPackagesWhoseSignedVersionIsNotTheFeeds) {
  const struct {
    const char* name;
    const char* comment;
  } cases[] = {
      {"an older release replayed", "version:0.2.7"},
      {"the running release replayed", "version:0.2.8"},
      {"another newer release", "version:0.2.10"},
      {"no version", "timestamp:1\tfile:quarrow"},
      {"two versions", "version:0.2.9 version:0.2.7"},
      {"a version with a suffix", "version:0.2.9-rc1"},
  };
  for (const auto& [name, comment] : cases) {
    SCOPED_TRACE(name);
    publish("0.2.9", "#!/bin/sh\necho replayed\n", comment);
    Updater updater = make_updater();
    ProgressLog log;
    EXPECT_NE(check_and_download(updater, log), "");
    EXPECT_FALSE(updater.install("0.2.9"));
    EXPECT_EQ(read_file(executable_), kOldProgram);
  }
}

TEST_F(UpdaterTest, RefusesAChangedPackageAndOneSignedByAnotherKey) {
  Updater updater = make_updater();
  publish("0.2.9", "#!/bin/sh\necho new\n", "version:0.2.9");
  {
    std::lock_guard lock(mutex_);
    package_[3] ^= 0x20;
  }
  ProgressLog log;
  EXPECT_NE(check_and_download(updater, log), "");

  test::MinisignSigner other;
  publish("0.2.9", "#!/bin/sh\necho new\n", "version:0.2.9");
  Updater other_key(*client_, {.feed_url = server_.url("/feed"),
                               .public_key = other.public_key_base64(),
                               .running_version = "0.2.8",
                               .executable = executable_});
  EXPECT_NE(check_and_download(other_key, log), "");
  EXPECT_FALSE(other_key.install("0.2.9"));
  EXPECT_EQ(read_file(executable_), kOldProgram);
}

TEST_F(UpdaterTest, CapsTheDownloadWhetherTheLengthIsAnnouncedOrNot) {
  const std::string package(4000, 'p');
  publish("0.2.9", package, "version:0.2.9");
  ProgressLog at_cap;
  Updater exact = make_updater(package.size());
  EXPECT_EQ(check_and_download(exact, at_cap), "");

  for (bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "announced length" : "chunked");
    announce_length_ = announced;
    Updater capped = make_updater(package.size() - 1);
    ProgressLog log;
    EXPECT_EQ(check_and_download(capped, log), "Could not download the update: the package is larger than 3999 bytes");
    if (announced) {
      EXPECT_EQ(log.entries(), std::vector<std::string>{}) << "refused before any byte";
    }
  }

  publish("0.2.9", package, "version:0.2.9", "/endless");
  Updater endless = make_updater(1 << 20);
  ProgressLog log;
  EXPECT_EQ(check_and_download(endless, log), "Could not download the update: the package is larger than 1048576 bytes");
  EXPECT_EQ(read_file(executable_), kOldProgram);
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
  const std::string package = "#!/bin/sh\necho new\n";
  publish("0.2.9", package, "version:0.2.9");
  Updater updater = make_updater();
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
  EXPECT_EQ(read_file(executable_), package);

  const CommandOutcome refused = call("updater:install", {{"version", "0.2.9"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(nlohmann::json::parse(refused.json).is_string()) << "failures are plain text";

  publish("0.2.8", package, "version:0.2.8");
  const CommandOutcome current = call("updater:check", {{"timeout", 15000}});
  ASSERT_TRUE(current.ok);
  EXPECT_EQ(current.json, "null");
}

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
  auto replaced = replace_executable(target, std::string(1000, 'n'));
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
  auto unwritable = replace_executable("/proc/version", "new");
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().substr(0, 33), "the folder /proc is not writable:");
  EXPECT_EQ(read_file("/proc/version"), before);

  TemporaryFolder folder;
  const fs::path occupied = folder.path() / "quarrow";
  fs::create_directories(occupied / "inside");
  auto not_replaced = replace_executable(occupied, "new");
  ASSERT_FALSE(not_replaced);
  EXPECT_TRUE(fs::is_directory(occupied / "inside"));
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"quarrow"});

  EXPECT_FALSE(replace_executable(folder.path() / "missing", "new"));
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"quarrow"});
}

TEST(ExecutableReplacement, KnowsWhoInstallsTheUpdatesOfAProgramAtEachPlace) {
  TemporaryFolder folder;
  write_file(folder.path() / "quarrow", kOldProgram);
  const std::string per_user = (folder.path() / "quarrow").string();
  const struct {
    std::string path;
    UpdateInstaller installer;
    std::string message_start;  // of the refusal
  } cases[] = {
      {per_user, UpdateInstaller::self, ""},
      {"/usr/bin/quarrow", UpdateInstaller::package_manager, "Quarrow was installed by the system's package manager"},
      {"/usr/lib/quarrow/quarrow", UpdateInstaller::package_manager, "Quarrow was installed by the system's package manager"},
      {"/usr/local/../bin/quarrow", UpdateInstaller::package_manager, "Quarrow was installed by the system's package manager"},
      // An administrator's /usr/local and look-alike folders fall to the writable-folder rule (these
      // folders do not exist).
      {"/usr/local/quarrow-missing/quarrow", UpdateInstaller::nobody, "the folder /usr/local/quarrow-missing is not writable"},
      {"/usrx/quarrow", UpdateInstaller::nobody, "the folder /usrx is not writable"},
      {"/opt/usr/quarrow-missing/quarrow", UpdateInstaller::nobody, "the folder /opt/usr/quarrow-missing is not writable"},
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
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"quarrow"}) << "the check leaves nothing behind";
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
  ASSERT_TRUE(start_program(program));
  ::unsetenv("QUARROW_TEST_MARK");
  pollfd ready{reader, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10'000), 1) << "the program did not start";
  char text[64] = {};
  const ssize_t length = ::read(reader, text, sizeof text - 1);
  ::close(reader);
  EXPECT_EQ(std::string(text, length > 0 ? length : 0), "started with this environment\n");

  EXPECT_FALSE(start_program(folder.path() / "missing"));
}

TEST(ProcessControl, KnowsTheRunningExecutable) {
  auto path = running_executable();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(path->filename(), "quarrow_host_tests");
}

}  // namespace
}  // namespace quarrow
