/*
 * Connects the page's update commands to the updater: a handler takes the call's arguments, runs
 * one updater method or two in a row, and turns the Result into a CommandOutcome that carries JSON
 * or the error. Downloads also report their progress as host events. The handlers hold the updater
 * and the events by reference, so both must outlive the last call.
 */
#include "update/updater_operations.h"

#include <algorithm>

#include "command/bridge_contract.h"

namespace quarrow {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kMaxCheckTimeLimitMs = 60'000;

std::string_view installer_name(UpdateInstaller installer) {
  switch (installer) {
    case UpdateInstaller::self:
      return "self";
    case UpdateInstaller::package_manager:
      return "package-manager";
    case UpdateInstaller::nobody:
      return "nobody";
  }
  // Reached only by a value that is none of the enumerators above; the switch has no default, so a
  // compiler can warn when one is added.
  return "nobody";
}

Json release_record(const Release& release, const Updater& updater) {
  return Json{
      {"version", release.version},
      {"currentVersion", updater.running_version()},
      {"date", release.date ? Json(*release.date) : Json(nullptr)},
      {"notes", release.notes},
      {"installer", installer_name(updater.installer())},
  };
}

DownloadProgress progress_events(HostEvents& events) {
  const std::string_view event = contract::kUpdaterProgressEvent;
  return {
      .started =
          [&events, event](std::optional<std::uint64_t> length) {
            events.emit(event, Json{{"kind", "started"}, {"contentLength", length ? Json(*length) : Json(nullptr)}});
          },
      .chunk = [&events, event](std::uint64_t bytes) { events.emit(event, Json{{"kind", "chunk"}, {"chunkLength", bytes}}); },
      .finished = [&events, event] { events.emit(event, Json{{"kind", "finished"}}); },
  };
}

CommandOutcome settled(const Result<void>& result) {
  return result ? CommandOutcome::success(nullptr) : CommandOutcome::failure(result.error());
}

}  // namespace

void add_updater_operations(CommandTable& table, Updater& updater, HostEvents& events) {
  table.add<contract::UpdaterCheck>([&updater](const contract::UpdaterCheck& call) {
    // A timeout of 0 or below becomes 1 ms and 90,000 becomes 60,000, so a caller cannot ask for
    // an unbounded wait.
    const auto limit = std::chrono::milliseconds(std::clamp<std::int64_t>(call.timeout, 1, kMaxCheckTimeLimitMs));
    auto release = updater.check(limit);
    if (!release) return CommandOutcome::failure(release.error());
    // An empty optional is a success too: there is no newer release, and the answer is null.
    return CommandOutcome::success(*release ? release_record(**release, updater) : Json(nullptr));
  });
  table.add<contract::UpdaterDownload>([&updater, &events](const contract::UpdaterDownload& call) {
    return settled(updater.download(call.version, progress_events(events)));
  });
  table.add<contract::UpdaterInstall>(
      [&updater](const contract::UpdaterInstall& call) { return settled(updater.install(call.version)); });
  table.add<contract::UpdaterDownloadAndInstall>([&updater, &events](const contract::UpdaterDownloadAndInstall& call) {
    auto downloaded = updater.download(call.version, progress_events(events));
    // A failed download is answered with its own error, and install() is not called.
    return settled(downloaded ? updater.install(call.version) : downloaded);
  });
  table.add<contract::UpdaterCancel>([&updater](const contract::UpdaterCancel&) {
    updater.cancel();
    return CommandOutcome::success(nullptr);
  });
}

}  // namespace quarrow
