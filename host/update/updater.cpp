/*
 * Carries an update from the feed to the replaced program in three steps that depend on each
 * other: a check stores the newer release it finds, a download fetches and verifies that release's
 * package, and an install takes the stored package and replaces the executable once the staged
 * program has passed its self-check. One mutex is held for a whole download or install, so a
 * second one is refused instead of waiting. Another guards the stored results and is held briefly,
 * which lets a cancel get in while a transfer runs.
 */
#include "update/updater.h"

#include <algorithm>

#include "update/executable_replacement.h"
#include "update/process_control.h"

namespace quarrow {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxFeedBytes = 1 << 20;
constexpr std::string_view kInstallFailure = "The update could not be installed: ";
constexpr std::string_view kCancelled = "the update was cancelled";

// Whether a download keeps above its speed floor, span after span.
class SpeedWatch {
 public:
  explicit SpeedWatch(DownloadSpeedFloor floor) : floor_(floor), span_start_(Clock::now()) {}

  void received(std::size_t bytes) { span_bytes_ += bytes; }

  // False once a whole span has passed with fewer bytes than the floor asks.
  bool fast_enough() {
    const auto now = Clock::now();
    // Nothing is judged before a whole span has passed, so a slow start gets that long to recover.
    if (now - span_start_ < floor_.span) return true;
    // A floor of 1000 bytes a second over a span of 30 s needs 30000 bytes.
    const double needed = static_cast<double>(floor_.bytes_per_second) *
                          std::chrono::duration<double>(floor_.span).count();
    if (static_cast<double>(span_bytes_) < needed) return false;
    // The next span starts from zero, so a fast beginning cannot make up for a later stall.
    span_start_ = now;
    span_bytes_ = 0;
    return true;
  }

 private:
  const DownloadSpeedFloor floor_;
  Clock::time_point span_start_;
  std::uint64_t span_bytes_ = 0;
};

// The value of the trusted comment's one `<name>:` field (fields are separated by spaces or tabs),
// as the release tool writes them; none when the field is missing or repeated.
std::optional<std::string_view> signed_field(std::string_view comment, std::string_view name) {
  std::optional<std::string_view> value;
  while (!comment.empty()) {
    // Two separators in a row give an empty field, which matches no name.
    const std::size_t end = std::min(comment.find_first_of(" \t"), comment.size());
    const std::string_view field = comment.substr(0, end);
    // The size test keeps `field[name.size()]` in range, and the colon keeps "versions:2" from
    // matching "version".
    if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == ':') {
      // A repeated field gives none instead of the first or the last, so that no reader has to
      // choose between two values.
      if (value) return std::nullopt;
      value = field.substr(name.size() + 1);
    }
    comment.remove_prefix(std::min(end + 1, comment.size()));
  }
  return value;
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
  if (feed_url->scheme != "https") return failed(std::string(kFailure) + "the feed URL is not an https URL");

  auto response = client_.send(
      {.method = "GET", .url = std::move(*feed_url), .time_limit = time_limit, .max_body_bytes = kMaxFeedBytes});
  if (!response) return failed(std::string(kFailure) + "the feed could not be reached");
  if (response->status < 200 || response->status > 299) {
    return failed(std::string(kFailure) + "the feed answered with status " + std::to_string(response->status));
  }
  // A status in the 200s can still come with a body that was cut off, so this is tested before
  // parsing.
  if (!response->body_complete) {
    return failed(std::string(kFailure) + "the feed did not arrive whole within " + std::to_string(kMaxFeedBytes) + " bytes");
  }
  auto release = parse_release_feed(response->body);
  if (!release) return failed(std::string(kFailure) + release.error());

  std::optional<Release> newer = newer_release(std::move(*release), *running_);
  std::lock_guard lock(state_mutex_);
  // A check that finds nothing newer clears an earlier result, and that version can then no longer
  // be downloaded. A failed check returns before this and leaves the result as it was.
  found_ = newer;
  return newer;
}

UpdateInstaller Updater::installer() const {
  auto replaceable = check_replaceable(settings_.executable);
  return replaceable ? UpdateInstaller::self : replaceable.error().installer;
}

Result<void> Updater::download(std::string_view version, const DownloadProgress& progress) {
  constexpr std::string_view kFailure = "Could not download the update: ";
  // Held until the function returns. It is taken before state_mutex_, and installing takes them in
  // the same order.
  std::unique_lock transfer(transfer_mutex_, std::try_to_lock);
  if (!transfer) return failed(std::string(kFailure) + "an update is already being downloaded or installed");
  // Copied out under the lock, because a check may replace found_ while the download runs.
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

  {
    std::lock_guard lock(state_mutex_);
    // From here a cancel is recorded. The flag is cleared together with this, so that an earlier
    // request does not stop the new download.
    cancellable_ = true;
    cancel_requested_ = false;
  }
  auto package = fetch_package(*release, progress);
  // Verified before it is stored, since installing does not check the signature again.
  if (package) {
    if (auto verified = verify_package(*release, *package); !verified) {
      package = failed("The update package was refused: " + verified.error());
    }
  } else {
    package = failed(std::string(kFailure) + package.error());
  }
  std::lock_guard lock(state_mutex_);
  if (!package) {
    // After a success cancellable_ stays true, so a cancel made between the download and the
    // install still stops the install.
    cancellable_ = false;
    return failed(std::move(package.error()));
  }
  downloaded_version_ = release->version;
  downloaded_package_ = std::move(*package);
  return {};
}

void Updater::cancel() {
  std::lock_guard lock(state_mutex_);
  // Ignored when nothing is under way, so that a stray request does not linger.
  if (cancellable_) cancel_requested_ = true;
}

Result<void> Updater::install(std::string_view version) {
  std::unique_lock transfer(transfer_mutex_, std::try_to_lock);
  if (!transfer) return failed(std::string(kInstallFailure) + "an update is already being downloaded or installed");
  if (auto replaceable = check_replaceable(settings_.executable); !replaceable) {
    return failed(std::string(kInstallFailure) + replaceable.error().message);
  }
  // The replacement below needs the identity of the file this process started from.
  if (!settings_.started_from) {
    return failed(std::string(kInstallFailure) + "the program's file could not be read when Quarrow started");
  }
  std::string package;
  {
    std::lock_guard lock(state_mutex_);
    // With nothing downloaded the optional is empty, which differs from each version asked for.
    if (downloaded_version_ != version) {
      return failed(std::string(kInstallFailure) + "version " + std::string(version) + " has not been downloaded");
    }
    package = std::move(downloaded_package_);
    // The package is used up even if the install is cancelled or fails later, so another try needs
    // a new download. A moved-from string has no set content, hence the clear.
    downloaded_package_.clear();
    downloaded_version_.reset();
    cancellable_ = false;
    // Done under the same lock as cancel(): a request is either seen here or comes after
    // cancellable_ is false and is ignored. From this point the install cannot be cancelled.
    if (cancel_requested_.exchange(false)) return failed(std::string(kInstallFailure) + std::string(kCancelled));
  }
  // The self-check goes in as a callback that is given the staged file's path.
  auto replaced = replace_executable(settings_.executable, *settings_.started_from, package,
                                     [this, version](const std::filesystem::path& staged) {
                                       return self_check(staged, version);
                                     });
  if (!replaced) return failed(std::string(kInstallFailure) + replaced.error());
  std::lock_guard lock(state_mutex_);
  installed_start_ = std::move(*replaced);
  return {};
}

ProgramStart Updater::new_version_start() const {
  std::lock_guard lock(state_mutex_);
  // Until an install has succeeded this is the configured executable, without arguments.
  return installed_start_.value_or(ProgramStart{.program = settings_.executable});
}

Result<void> Updater::self_check(const std::filesystem::path& staged, std::string_view version) const {
  constexpr std::string_view kRefused = "the new program failed its self-check: ";
  auto answer = run_self_check(staged, settings_.self_check_time_limit);
  if (!answer) return failed(std::string(kRefused) + answer.error());
  std::string_view said = *answer;
  // At most one line end is removed: "Quarrow 1.4.0\r\n" becomes "Quarrow 1.4.0", while a second
  // line is left in and must fail to parse as part of the version.
  if (said.ends_with('\n')) said.remove_suffix(1);
  if (said.ends_with('\r')) said.remove_suffix(1);  // the line end of Windows' text output
  const bool names_version = said.starts_with(kSelfCheckAnswer) &&
                             VersionNumber::parse(said.substr(kSelfCheckAnswer.size())) == VersionNumber::parse(version);
  if (!names_version) return failed(std::string(kRefused) + "it did not answer as Quarrow " + std::string(version));
  return {};
}

Result<std::string> Updater::fetch_package(const Release& release, const DownloadProgress& progress) const {
  std::string package;
  bool too_large = false;
  bool too_slow = false;
  SpeedWatch speed(settings_.download_speed_floor);
  std::uint64_t unreported = 0;
  Clock::time_point last_report = Clock::now();
  BodySink sink{
      .start =
          [&](std::optional<std::uint64_t> length) {
            // This callback cannot stop the transfer, so a declared length over the limit is
            // remembered, and the first piece is then refused.
            too_large = length && *length > settings_.max_package_bytes;
            if (!too_large) progress.started(length);
          },
      .piece =
          [&](std::string_view piece) {
            // Counts the bytes that really arrive, since the length may be unknown or wrong. A
            // package of exactly the limit is accepted.
            if (too_large || package.size() + piece.size() > settings_.max_package_bytes) {
              too_large = true;
              return false;
            }
            package.append(piece);
            speed.received(piece.size());
            unreported += piece.size();
            // Progress is sent as the bytes since the last report, not as a total, and no more
            // often than the interval.
            if (Clock::now() - last_report >= settings_.progress_interval) {
              progress.chunk(unreported);
              unreported = 0;
              last_report = Clock::now();
            }
            return true;
          },
      .keep_going =
          [&] {
            too_slow = !speed.fast_enough();
            // Reads cancel_requested_ without state_mutex_, which is why cancelling takes effect
            // in the middle of a transfer.
            return !too_slow && !cancel_requested_;
          },
  };
  auto response = client_.send({.method = "GET",
                                .url = release.package_url,
                                .time_limit = settings_.download_time_limit,
                                .body_sink = &sink});
  // The reasons this function had for stopping come before the response, so that a cancelled or
  // refused transfer is not reported as an unreachable package.
  if (cancel_requested_) return failed(std::string(kCancelled));
  if (too_slow) {
    return failed("the download was slower than " + std::to_string(settings_.download_speed_floor.bytes_per_second) +
                  " bytes a second over " + std::to_string(settings_.download_speed_floor.span.count()) + " ms");
  }
  if (too_large) return failed("the package is larger than " + std::to_string(settings_.max_package_bytes) + " bytes");
  if (!response) return failed("the package could not be reached");
  if (response->status < 200 || response->status > 299) {
    return failed("the package answered with status " + std::to_string(response->status));
  }
  if (!response->body_complete) return failed("the package did not arrive whole");
  // Sends what the interval held back, so that the reported chunks add up to the package's size.
  if (unreported > 0) progress.chunk(unreported);
  progress.finished();
  return package;
}

Result<void> Updater::verify_package(const Release& release, std::string_view package) const {
  if (!public_key_) return failed(public_key_.error());
  auto signature = decode_base64(release.signature);
  if (!signature) return failed("the signature is not base64");
  // The fields below are read from the comment this returns, which the signature covers, and not
  // from the feed.
  auto comment = verify_minisign_signature(*public_key_, *signature, package);
  if (!comment) return failed(std::move(comment.error()));
  // The signed version must be the feed's, and newer than this one: an older package, however
  // genuinely signed, must not be replayed to downgrade. The signed platform must be this one.
  const std::optional<std::string_view> signed_text = signed_field(*comment, "version");
  if (!signed_text) return failed("the signature names no version");
  const std::optional<VersionNumber> signed_number = VersionNumber::parse(*signed_text);
  // The first test matters because two texts that both fail to parse would compare as equal.
  if (!signed_number || signed_number != VersionNumber::parse(release.version)) {
    return failed("the signature names version " + std::string(*signed_text) + ", not " + release.version);
  }
  if (!running_ || *signed_number <= *running_) return failed("the signed version is not newer than this one");
  const std::optional<std::string_view> signed_platform = signed_field(*comment, "platform");
  // A missing or repeated platform field is none, which differs from the name and is refused as
  // well.
  if (signed_platform != kReleasePlatform) {
    return failed("the signature does not name the platform " + std::string(kReleasePlatform));
  }
  // Last, because it reads the package's own header, which by now is covered by the signature.
  return check_runs_here(package);
}

}  // namespace quarrow
