#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "api/http_client.h"
#include "base/result.h"
#include "update/executable_replacement.h"
#include "update/minisign.h"
#include "update/process_control.h"
#include "update/release_feed.h"
#include "update/version_number.h"

namespace quarrow {

// A download that receives less than `bytes_per_second` on average over a span of `span` fails.
struct DownloadSpeedFloor {
  std::uint64_t bytes_per_second = 1024;
  std::chrono::milliseconds span = std::chrono::seconds(30);
};

struct UpdaterSettings {
  std::string feed_url{};  // https only
  std::string public_key{};  // base64 of the minisign public key's text form
  std::string running_version{};
  std::filesystem::path executable{};  // the program that an installation replaces
  // The executable's file as this process started from it; none: nothing is installed.
  std::optional<FileIdentity> started_from{};
  std::uint64_t max_package_bytes = 256ull << 20;
  std::chrono::milliseconds download_time_limit = std::chrono::minutes(15);
  DownloadSpeedFloor download_speed_floor{};
  // How long the new program may take to answer its self-check before it is installed.
  std::chrono::milliseconds self_check_time_limit = std::chrono::seconds(20);
  // Chunk reports within this interval are added up into one.
  std::chrono::milliseconds progress_interval = std::chrono::milliseconds(100);
};

// How a download advances: `started` once with the announced length (if any), `chunk` with the
// bytes received since the last report, `finished` once the whole package is in.
struct DownloadProgress {
  std::function<void(std::optional<std::uint64_t> length)> started;
  std::function<void(std::uint64_t bytes)> chunk;
  std::function<void()> finished;
};

// The self-updater: checks the release feed, downloads the package of the release found and
// verifies it, and installs it over the running executable. The package is the executable itself
// (Linux) or its installer (Windows). Safe to call from several threads; a download or
// installation runs alone.
class Updater {
 public:
  Updater(const HttpClient& client, UpdaterSettings settings);

  const std::string& running_version() const { return settings_.running_version; }

  // The newer release, if the feed has one; remembered for download(). Fails when the feed
  // cannot be fetched within `time_limit` or is malformed.
  Result<std::optional<Release>> check(std::chrono::milliseconds time_limit);

  // Who installs the releases found: this updater, or, when it may not replace the program, the
  // package manager or nobody. Asked with every check, so that nothing is fetched in vain.
  UpdateInstaller installer() const;

  // Downloads the package of `version`, the release the last check found, and verifies its
  // signature, the version and platform its trusted comment names, and that it is a package for
  // this platform; the package is kept for install().
  Result<void> download(std::string_view version, const DownloadProgress& progress);

  // Replaces the executable with the package of `version` that download() kept, once the package
  // has passed its self-check and if the executable is still the file this process started from
  // (on Windows the installer replaces it once this process has ended: see new_version_start()).
  Result<void> install(std::string_view version);

  // How a restart starts the version installed: the executable, or what the last installation
  // answered (replace_executable).
  ProgramStart new_version_start() const;

  // Stops the download under way, or the installation of what it downloaded before it begins;
  // both then fail. Does nothing once an installation has begun.
  void cancel();

 private:
  Result<std::string> fetch_package(const Release& release, const DownloadProgress& progress) const;
  Result<void> verify_package(const Release& release, std::string_view package) const;
  Result<void> self_check(const std::filesystem::path& staged, std::string_view version) const;

  const HttpClient& client_;
  const UpdaterSettings settings_;
  const std::optional<VersionNumber> running_;
  const Result<MinisignPublicKey> public_key_;

  mutable std::mutex state_mutex_;
  std::optional<Release> found_;
  std::optional<std::string> downloaded_version_;
  std::string downloaded_package_;
  std::optional<ProgramStart> installed_start_;
  bool cancellable_ = false;  // from the start of a download to the start of its installation
  std::atomic<bool> cancel_requested_ = false;

  std::mutex transfer_mutex_;  // held by a download or an installation
};

}  // namespace quarrow
