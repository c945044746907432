#pragma once

// The updater's tests: helpers and the fixture that the portable tests (updater_test.cpp) and
// each system's own (updater_linux_test.cpp, windows/updater_windows_test.cpp) share.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "update/process_control.h"
#include "update/release_platform.h"
#include "update/updater.h"
#include "support/gate.h"
#include "support/loopback_https_server.h"
#include "support/minisign_signer.h"
#include "support/test_ca.h"

namespace quarrow::update_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline const std::string kOldProgram = "#!/bin/sh\necho old\n";

inline std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A program's contents as a failure shows them: a release by its length and its self-check answer.
inline std::string shown(const std::string& contents) {
  constexpr std::size_t kShort = 200;
  if (contents.size() <= kShort) return contents;
  return std::to_string(contents.size()) + " bytes ending in " + contents.substr(contents.size() - 40);
}

// A release package: an executable for this platform that answers its self-check with `self_check`
// ("<exit status>:<text printed>", or "hang"), after `padding`.
inline std::string release_program(const std::string& self_check, const std::string& padding = "") {
  static const std::string program = read_file(QUARROW_TEST_RELEASE_PROGRAM);
  return program + padding + "\nself-check:" + self_check;
}

// What a release of `version` answers to its self-check.
inline std::string answering(const std::string& version) { return "0:Quarrow " + version + "\n"; }

// The trusted comment that the release tool writes for `version`.
inline std::string signed_as(const std::string& version) {
  return "version:" + version + " platform:" + std::string(kReleasePlatform) + " file:quarrow";
}

inline void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The names in `folder`, sorted.
inline std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The installed program's file name.
inline const std::string kProgramName = kReleasePlatform.starts_with("windows-") ? "quarrow.exe" : "quarrow";

// A platform that is not this one.
inline const std::string kOtherPlatform = kReleasePlatform == "windows-x86_64" ? "linux-x86_64" : "windows-x86_64";

// The package that a restart after `updater`'s installation starts: the executable it replaced
// (Linux) or the installer beside it (Windows).
inline std::string started_package(const Updater& updater) { return read_file(updater.new_version_start().program); }

// The program's folder after `updater`'s installation: the program and, where the package is its
// installer, the installer.
inline std::vector<std::string> entries_after_installing(const Updater& updater, const fs::path& executable) {
  std::vector<std::string> names{executable.filename().string()};
  const fs::path started = updater.new_version_start().program;
  if (started != executable) names.push_back(started.filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("quarrow-update-" + std::to_string(random()) + std::to_string(random()));
    if (!fs::create_directory(path_)) ADD_FAILURE() << "could not make " << path_;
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
    executable_ = folder_.path() / kProgramName;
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
                            {{std::string(kReleasePlatform),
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

  struct NamedPackage {
    const char* name;
    std::string package;
  };

  // Each package, published as a genuinely signed 0.2.9, is refused as not a program for this
  // machine, and the installed program stays as it was.
  void expect_each_refused_as_no_program(const std::vector<NamedPackage>& cases) {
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

  inline static test::MinisignSigner* signer_ = nullptr;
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


}  // namespace quarrow::update_test
