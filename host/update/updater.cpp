#include "update/updater.h"

#include <algorithm>

#include "update/executable_replacement.h"

namespace quarrow {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxFeedBytes = 1 << 20;
constexpr std::string_view kInstallFailure = "The update could not be installed: ";

// The version named by the trusted comment's one `version:` field (fields are separated by
// spaces or tabs), as the release tool writes it.
std::optional<std::string_view> signed_version(std::string_view comment) {
  std::optional<std::string_view> version;
  while (!comment.empty()) {
    const std::size_t end = std::min(comment.find_first_of(" \t"), comment.size());
    const std::string_view field = comment.substr(0, end);
    if (field.starts_with("version:")) {
      if (version) return std::nullopt;
      version = field.substr(8);
    }
    comment.remove_prefix(std::min(end + 1, comment.size()));
  }
  return version;
}

}  // namespace

Updater::Updater(const HttpClient& client, UpdaterSettings settings)
    : client_(client),
      settings_(std::move(settings)),
      running_(VersionNumber::parse(settings_.running_version)),
      public_key_(parse_minisign_public_key(settings_.public_key)) {}

Result<std::optional<Release>> Updater::check(std::chrono::milliseconds time_limit) {
  constexpr std::string_view kFailure = "Could not check for updates: ";
  if (!running_) return failed(std::string(kFailure) + "the running version is not dotted numbers");
  if (!public_key_) return failed(std::string(kFailure) + public_key_.error());
  std::optional<Url> feed_url = parse_url(settings_.feed_url);
  if (!feed_url) return failed(std::string(kFailure) + "the feed URL is invalid");

  auto response = client_.send(
      {.method = "GET", .url = std::move(*feed_url), .time_limit = time_limit, .max_body_bytes = kMaxFeedBytes});
  if (!response) return failed(std::string(kFailure) + "the feed could not be reached");
  if (response->status < 200 || response->status > 299) {
    return failed(std::string(kFailure) + "the feed answered with status " + std::to_string(response->status));
  }
  if (!response->body_complete) {
    return failed(std::string(kFailure) + "the feed did not arrive whole within " + std::to_string(kMaxFeedBytes) + " bytes");
  }
  auto release = parse_release_feed(response->body);
  if (!release) return failed(std::string(kFailure) + release.error());

  std::optional<Release> newer = newer_release(std::move(*release), *running_);
  std::lock_guard lock(state_mutex_);
  found_ = newer;
  return newer;
}

UpdateInstaller Updater::installer() const {
  auto replaceable = check_replaceable(settings_.executable);
  return replaceable ? UpdateInstaller::self : replaceable.error().installer;
}

Result<void> Updater::download(std::string_view version, const DownloadProgress& progress) {
  constexpr std::string_view kFailure = "Could not download the update: ";
  std::unique_lock transfer(transfer_mutex_, std::try_to_lock);
  if (!transfer) return failed(std::string(kFailure) + "an update is already being downloaded or installed");
  std::optional<Release> release;
  {
    std::lock_guard lock(state_mutex_);
    if (found_ && found_->version == version) release = found_;
  }
  if (!release) return failed(std::string(kFailure) + "no check has found version " + std::string(version));
  // A package that could not be installed is not fetched.
  if (auto replaceable = check_replaceable(settings_.executable); !replaceable) {
    return failed(std::string(kInstallFailure) + replaceable.error().message);
  }

  auto package = fetch_package(*release, progress);
  if (!package) return failed(std::string(kFailure) + package.error());
  if (auto verified = verify_package(*release, *package); !verified) {
    return failed("The update package was refused: " + verified.error());
  }
  std::lock_guard lock(state_mutex_);
  downloaded_version_ = release->version;
  downloaded_package_ = std::move(*package);
  return {};
}

Result<void> Updater::install(std::string_view version) {
  std::unique_lock transfer(transfer_mutex_, std::try_to_lock);
  if (!transfer) return failed(std::string(kInstallFailure) + "an update is already being downloaded or installed");
  if (auto replaceable = check_replaceable(settings_.executable); !replaceable) {
    return failed(std::string(kInstallFailure) + replaceable.error().message);
  }
  std::string package;
  {
    std::lock_guard lock(state_mutex_);
    if (downloaded_version_ != version) {
      return failed(std::string(kInstallFailure) + "version " + std::string(version) + " has not been downloaded");
    }
    package = std::move(downloaded_package_);
    downloaded_package_.clear();
    downloaded_version_.reset();
  }
  if (auto replaced = replace_executable(settings_.executable, package); !replaced) {
    return failed(std::string(kInstallFailure) + replaced.error());
  }
  return {};
}

Result<std::string> Updater::fetch_package(const Release& release, const DownloadProgress& progress) const {
  std::string package;
  bool too_large = false;
  std::uint64_t unreported = 0;
  Clock::time_point last_report = Clock::now();
  BodySink sink{
      .start =
          [&](std::optional<std::uint64_t> length) {
            too_large = length && *length > settings_.max_package_bytes;
            if (!too_large) progress.started(length);
          },
      .piece =
          [&](std::string_view piece) {
            if (too_large || package.size() + piece.size() > settings_.max_package_bytes) {
              too_large = true;
              return false;
            }
            package.append(piece);
            unreported += piece.size();
            if (Clock::now() - last_report >= settings_.progress_interval) {
              progress.chunk(unreported);
              unreported = 0;
              last_report = Clock::now();
            }
            return true;
          },
  };
  auto response = client_.send({.method = "GET",
                                .url = release.package_url,
                                .time_limit = settings_.download_time_limit,
                                .body_sink = &sink});
  if (too_large) return failed("the package is larger than " + std::to_string(settings_.max_package_bytes) + " bytes");
  if (!response) return failed("the package could not be reached");
  if (response->status < 200 || response->status > 299) {
    return failed("the package answered with status " + std::to_string(response->status));
  }
  if (!response->body_complete) return failed("the package did not arrive whole");
  if (unreported > 0) progress.chunk(unreported);
  progress.finished();
  return package;
}

Result<void> Updater::verify_package(const Release& release, std::string_view package) const {
  if (!public_key_) return failed(public_key_.error());
  auto signature = decode_base64(release.signature);
  if (!signature) return failed("the signature is not base64");
  auto comment = verify_minisign_signature(*public_key_, *signature, package);
  if (!comment) return failed(std::move(comment.error()));
  // The signed version must be the feed's, and newer than this one: an older package, however
  // genuinely signed, must not be replayed to downgrade.
  const std::optional<std::string_view> signed_text = signed_version(*comment);
  if (!signed_text) return failed("the signature names no version");
  const std::optional<VersionNumber> signed_number = VersionNumber::parse(*signed_text);
  if (!signed_number || signed_number != VersionNumber::parse(release.version)) {
    return failed("the signature names version " + std::string(*signed_text) + ", not " + release.version);
  }
  if (!running_ || *signed_number <= *running_) return failed("the signed version is not newer than this one");
  return {};
}

}  // namespace quarrow
