/*
 * Runs an Updater against the fixture's server through its three steps: check finds a newer
 * release, download fetches and verifies its package, and install puts it in place of the program
 * file. The steps depend on each other, as download takes only the version the last check found
 * and install only what was downloaded. A typical test publishes a feed with a signed package,
 * builds an Updater with a few settings changed, then compares the error text, the progress log
 * and the contents of executable_. The last test takes the same path through the command table,
 * where results come back as JSON and progress as events.
 */
#include "update/updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "command/host_events.h"
#include "update/updater_operations.h"
#include "updater_fixture.h"

namespace quarrow::update_test {
namespace {

TEST_F(UpdaterTest, CheckAnswersOnlyAStrictlyNewerRelease) {
  Updater updater = make_updater();
  // The running version is 0.2.8. 0.2.10 shows that the parts are compared as numbers, since as
  // text it would sort before 0.2.8. 0.1.99 shows that an earlier part outweighs a larger last
  // one, and 0.2.8 itself shows that an equal version is not offered.
  for (const auto& [version, found] : {std::pair{"0.2.9", true}, {"0.2.10", true}, {"0.2.8", false}, {"0.1.99", false}}) {
    SCOPED_TRACE(version);
    publish(version, "package", std::string("version:") + version);
    auto release = updater.check(5s);
    // Two layers of result: the outer one says whether the check itself worked, the inner optional
    // whether it found a newer release. Being up to date is therefore a success with nothing in
    // it, not an error.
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
  // Valid JSON that carries a version but none of the other fields of a release, so parsing the
  // text is not enough to pass.
  publish_feed(R"({"version":"0.2.9"})");
  EXPECT_FALSE(updater.check(5s));
  publish_feed(R"({"error":"No release published"})", 404);
  EXPECT_FALSE(updater.check(5s));

  Updater slow = make_updater([this](UpdaterSettings& settings) { settings.feed_url = server_.url("/slow-feed"); });
  const auto start = std::chrono::steady_clock::now();
  auto timed_out = slow.check(300ms);
  EXPECT_FALSE(timed_out);
  // The 3 s bound leaves a slow machine room above the 300 ms limit. It is measured before the
  // gate opens, so check has to give up by itself and cannot have been released by the server.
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
    // The signed comment separates its fields with tabs here and with spaces in the refusal cases,
    // and both must be understood. The timestamp and file fields are extra and must not get in the
    // way.
    publish("0.2.9", package, "timestamp:1\tfile:quarrow\tversion:0.2.9\tplatform:" + std::string(kReleasePlatform));
    Updater updater = make_updater();
    ProgressLog log;
    ASSERT_EQ(check_and_download(updater, log), "");
    // The chunk entry holds the sum of the chunk lengths, so it equals the package size however
    // the transfer was split. A chunked answer has no length to announce, hence "none".
    EXPECT_EQ(log.entries(),
              (std::vector<std::string>{announced ? "started:" + std::to_string(package.size()) : "started:none",
                                        "chunks:" + std::to_string(package.size()), "finished"}));
    EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram)) << "downloading installs nothing";

    ASSERT_TRUE(updater.install("0.2.9"));
    EXPECT_EQ(shown(started_package(updater)), shown(package));
    EXPECT_EQ(folder_entries(folder_.path()), entries_after_installing(updater, executable_));
    EXPECT_FALSE(updater.install("0.2.9")) << "a package installs once";
    // Puts the old program back for the second round. It has to happen before that round's
    // make_updater, because an Updater refuses to install over a file that changed after it was
    // set up.
    write_file(executable_, kOldProgram);
  }
}

TEST_F(UpdaterTest, RefusesPackagesWhoseSignatureNamesAnotherVersionOrPlatform) {
  const std::string platform = " platform:" + std::string(kReleasePlatform);
  // In each case the feed offers 0.2.9 and the package would answer its self-check as 0.2.9, so
  // only the signed comment can cause the refusal. A valid comment names exactly one version,
  // equal to the offered one, and exactly one platform, equal to this one.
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
      {"another platform", "version:0.2.9 platform:" + kOtherPlatform},
      {"a platform with a suffix", "version:0.2.9" + platform + "-appimage"},
      {"two platforms", "version:0.2.9" + platform + " platform:" + kOtherPlatform},
  };
  for (const auto& [name, comment] : cases) {
    SCOPED_TRACE(name);
    publish("0.2.9", release_program(answering("0.2.9")), comment);
    Updater updater = make_updater();
    ProgressLog log;
    // Compares only the beginning that the refusals share, as the rest of the text may depend on
    // the case. The refusal comes from the download step, so the install that follows has no
    // package to work with.
    EXPECT_TRUE(check_and_download(updater, log).starts_with("The update package was refused: the sign"));
    EXPECT_FALSE(updater.install("0.2.9"));
    EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram));
  }
}

TEST_F(UpdaterTest, RefusesAChangedPackageAndOneSignedByAnotherKey) {
  Updater updater = make_updater();
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"));
  {
    // Flips one bit after publish has signed the package, so the size still fits but the signature
    // does not. The lock is needed because the server answers requests on its own threads.
    std::lock_guard lock(mutex_);
    package_[3] ^= 0x20;
  }
  ProgressLog log;
  EXPECT_NE(check_and_download(updater, log), "");

  test::MinisignSigner other;
  // Still signed with the fixture's key, while the updater below is given the public key of a
  // different signer. The package is intact, and only the key differs.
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
  // The cap is inclusive: a package of exactly max_package_bytes passes, and the loop below shows
  // that one byte less in the cap refuses it.
  Updater exact = make_updater([&](UpdaterSettings& settings) { settings.max_package_bytes = package.size(); });
  EXPECT_EQ(check_and_download(exact, at_cap), "");

  for (bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "announced length" : "chunked");
    announce_length_ = announced;
    Updater capped = make_updater([&](UpdaterSettings& settings) { settings.max_package_bytes = package.size() - 1; });
    ProgressLog log;
    EXPECT_EQ(check_and_download(capped, log), over_cap);
    // An announced length can be compared with the cap at once, so not even "started" is reported.
    // Without one the excess shows only while bytes are counted, so the log may already have
    // entries and is not compared.
    if (announced) {
      EXPECT_EQ(log.entries(), std::vector<std::string>{}) << "refused before any byte";
    }
  }

  publish("0.2.9", package, signed_as("0.2.9"), "/endless");
  // No cap is set here, so the limit of 1048576 bytes comes from the settings make_updater starts
  // with.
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
  // The check found 0.2.9, so a request for any other version is refused. The empty log covers
  // this call and the one before the check: neither got as far as reporting a start.
  EXPECT_FALSE(updater.download("0.3.0", log.sink()));
  EXPECT_EQ(log.entries(), std::vector<std::string>{});
  EXPECT_FALSE(updater.install("0.2.9")) << "nothing downloaded";
}

TEST_F(UpdaterTest, InstallsOnlyANewProgramThatPassesItsSelfCheck) {
  // The number before the colon in self_check is the exit status: "3:" exits with 3, while "0:"
  // exits normally but prints nothing. A normal exit alone is not enough, as the answer must also
  // name the release being installed.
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
    // The download succeeds even for programs that fail, because the self-check is part of install
    // and not of download.
    ASSERT_EQ(check_and_download(updater, log), "");
    auto installed = updater.install("0.2.9");
    EXPECT_EQ(installed ? "" : installed.error(),
              refusal.empty() ? "" : "The update could not be installed: the new program failed its self-check: " + refusal);
    if (refusal.empty()) {
      EXPECT_EQ(shown(started_package(updater)), shown(package));
      EXPECT_EQ(folder_entries(folder_.path()), entries_after_installing(updater, executable_));
    } else {
      EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram));
      // A refused installation must also tidy up after itself: the folder holds nothing but the
      // program, so no trial copy is left behind.
      EXPECT_EQ(folder_entries(folder_.path()), std::vector<std::string>{kProgramName});
    }
  }
}

TEST_F(UpdaterTest, NeverReplacesAProgramThatChangedSinceThisOneStarted) {
  const std::string package = release_program(answering("0.2.9"));
  const std::string newer = "#!/bin/sh\necho 0.3.0\n";
  const std::string changed =
      "The update could not be installed: " + executable_.string() +
      " has changed since Quarrow started; another window may have installed an update";
  // Two different kinds of change: the rename puts another file under the same path, the rewrite
  // keeps the file but alters its contents. The identity taken at the start has to reveal both.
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
    // The previous case left the newer program in place. The old one must be back before
    // make_updater, or the updater would start from the wrong file.
    write_file(executable_, kOldProgram);
    publish("0.2.9", package, signed_as("0.2.9"));
    Updater updater = make_updater();
    ProgressLog log;
    ASSERT_EQ(check_and_download(updater, log), "");
    // Happens after the download and before the installation, so install has to compare the
    // identity itself. The file the other program put there must survive.
    change();
    auto installed = updater.install("0.2.9");
    EXPECT_EQ(installed ? "" : installed.error(), changed);
    EXPECT_EQ(shown(read_file(executable_)), shown(newer));
  }
}

TEST_F(UpdaterTest, InstallsNothingWithoutTheIdentityOfTheFileItStartedFrom) {
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"));
  // Without a recorded identity install cannot tell whether the file has changed, so it refuses.
  // Checking and downloading do not need it and still work.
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
  // Raised on the server's thread and read by the test, hence atomic. It must stay 0: the URL is
  // refused before a request is sent, although this server would deliver the same feed.
  std::atomic<int> feeds_served = 0;
  plain.Get("/feed", [this, &feeds_served](const httplib::Request&, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    response.set_content(feed_, "application/json");
    ++feeds_served;
  });
  // Binding before the thread starts makes the port known in time for the feed URL.
  const int port = plain.bind_to_any_port("127.0.0.1");
  std::thread listener([&plain] { plain.listen_after_bind(); });
  // A stop before the listening starts would be lost and leave the listener running.
  while (!plain.is_running()) std::this_thread::yield();
  publish("0.2.9", release_program(answering("0.2.9")), signed_as("0.2.9"));
  Updater updater = make_updater([port](UpdaterSettings& settings) {
    settings.feed_url = "http://127.0.0.1:" + std::to_string(port) + "/feed";
  });
  auto checked = updater.check(5s);
  // Stopping and joining come before the expectations, because the handler refers to local
  // variables and a thread still joinable at its destruction would end the whole process.
  plain.stop();
  listener.join();
  EXPECT_EQ(checked ? "<a release>" : checked.error(), "Could not check for updates: the feed URL is not an https URL");
  EXPECT_EQ(feeds_served, 0);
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
    // The floor asks for 1024 * 0.5 = 512 bytes in each 500 ms span, while the route sends one
    // byte per 50 ms, about 10 in that time. The 20 s limit is far enough away that the floor must
    // be what ends the download.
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
                                            // The first call has offset 0 and sends at once, so
                                            // the download gets under way; later calls block until
                                            // the gate opens.
                                            if (offset > 0) gate_.wait();
                                            return sink.write(package.data(), 1000);
                                          });
  });
  publish("0.2.9", package, signed_as("0.2.9"), "/stalled");
  Updater updater = make_updater([](UpdaterSettings& settings) { settings.download_time_limit = 20s; });
  ASSERT_TRUE(updater.check(5s));
  // Holds back the cancel until the download has reported its start. A cancel with nothing under
  // way has no effect, so an earlier one would be lost. The 20 s limit ends the wait if cancelling
  // does not.
  test::Gate started;
  DownloadProgress progress{.started = [&started](std::optional<std::uint64_t>) { started.open(); },
                            .chunk = [](std::uint64_t) {},
                            .finished = [] {}};
  Result<void> downloaded;
  // The thread writes downloaded, and the test reads it only after the join, so it needs no lock.
  std::thread download([&] { downloaded = updater.download("0.2.9", progress); });
  started.wait();
  updater.cancel();
  download.join();
  EXPECT_EQ(downloaded ? "" : downloaded.error(), "Could not download the update: the update was cancelled");

  // Fetched whole, then cancelled before the installation begins.
  publish("0.2.9", package, signed_as("0.2.9"));
  ProgressLog log;
  // The same updater is used again: the cancel that stopped the first download must not carry over
  // to a new check and download.
  ASSERT_EQ(check_and_download(updater, log), "");
  updater.cancel();
  auto installed = updater.install("0.2.9");
  EXPECT_EQ(installed ? "" : installed.error(), "The update could not be installed: the update was cancelled");
  EXPECT_EQ(shown(read_file(executable_)), shown(kOldProgram));

  // A cancel with nothing under way stops nothing that comes later.
  updater.cancel();
  ASSERT_EQ(check_and_download(updater, log), "");
  ASSERT_TRUE(updater.install("0.2.9"));
  EXPECT_EQ(shown(started_package(updater)), shown(package));
}

// Keeps each event as one line of text, its name followed by its JSON, for comparison as a whole.
// The ordered JSON type preserves the order of the fields, which makes exact text comparison
// possible. The mutex allows events to arrive from a thread other than the reader's.
class RecordingEvents : public HostEvents {
 public:
  void emit(std::string_view event, nlohmann::ordered_json payload) override {
    std::lock_guard lock(mutex_);
    emitted_.push_back(std::string(event) + " " + payload.dump());
  }
  std::vector<std::string> emitted() {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can go through it while further events
    // arrive.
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
    // EXPECT_NE does not end the test, so a missing command yields a failed outcome instead of a
    // call through a null pointer.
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

  // One command does both steps and answers only when the program is installed. Success carries no
  // data, hence "null"; the details went out as events.
  const CommandOutcome installed = call("updater:download_and_install", {{"version", "0.2.9"}});
  EXPECT_TRUE(installed.ok) << installed.json;
  EXPECT_EQ(installed.json, "null");
  const std::string length = std::to_string(package.size());
  EXPECT_EQ(events.emitted(), (std::vector<std::string>{
                                  R"(updater:progress {"kind":"started","contentLength":)" + length + "}",
                                  R"(updater:progress {"kind":"chunk","chunkLength":)" + length + "}",
                                  R"(updater:progress {"kind":"finished"})",
                              }));
  EXPECT_EQ(shown(started_package(updater)), shown(package));

  // The package was used up by the installation above, so a second install has nothing to do and
  // fails.
  const CommandOutcome refused = call("updater:install", {{"version", "0.2.9"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(nlohmann::json::parse(refused.json).is_string()) << "failures are plain text";

  const CommandOutcome cancelled = call("updater:cancel", nlohmann::json::object());
  EXPECT_TRUE(cancelled.ok) << "with nothing to stop";
  EXPECT_EQ(cancelled.json, "null");

  // Publishes the running version itself: the check succeeds and answers "null", which the page
  // can tell apart from a failure by ok.
  publish("0.2.8", package, signed_as("0.2.8"));
  const CommandOutcome current = call("updater:check", {{"timeout", 15000}});
  ASSERT_TRUE(current.ok);
  EXPECT_EQ(current.json, "null");
}

}  // namespace
}  // namespace quarrow::update_test
