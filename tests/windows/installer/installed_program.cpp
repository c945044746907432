// A stand-in for quarrow.exe in the installer's tests, built once per version
// (QUARROW_TEST_VERSION), which updates itself as the program does:
//   --self-check      prints "Quarrow <version>", as the program does
//   (no arguments)    as the installer starts the new version: writes "Quarrow <version>" to the
//                     file that QUARROW_TEST_STARTED_MARK names
//   --update <feed URL> <public key, base64> <root CA file>
//                     checks the feed, downloads, verifies and installs the release found and
//                     starts the new version (its installer) as a restart does; prints
//                     "started <version>" and ends once its standard input closes, or prints why
//                     it failed and exits with status 1
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "api/http_client.h"
#include "update/process_control.h"
#include "update/updater.h"

namespace {

using namespace std::chrono_literals;

int failure(std::string_view message) {
  std::cout << message << std::endl;
  return 1;
}

int update(const std::string& feed_url, const std::string& public_key, const std::string& root_ca_file) {
  std::ifstream root_ca(root_ca_file, std::ios::binary);
  auto client = quarrow::HttpClient::create(
      {.extra_root_pem = std::string(std::istreambuf_iterator<char>(root_ca), std::istreambuf_iterator<char>())});
  if (!client) return failure(client.error());
  const quarrow::InstalledProgram installed = quarrow::find_installed_program();
  quarrow::Updater updater(**client, {.feed_url = feed_url,
                                      .public_key = public_key,
                                      .running_version = QUARROW_TEST_VERSION,
                                      .executable = installed.path,
                                      .started_from = installed.identity});
  auto found = updater.check(15s);
  if (!found) return failure(found.error());
  if (!*found) return failure("no newer release");
  const std::string version = (*found)->version;
  auto downloaded = updater.download(
      version, {.started = [](std::optional<std::uint64_t>) {}, .chunk = [](std::uint64_t) {}, .finished = [] {}});
  if (!downloaded) return failure(downloaded.error());
  if (auto installed_release = updater.install(version); !installed_release) return failure(installed_release.error());
  const quarrow::ProgramStart start = updater.new_version_start();
  if (auto started = quarrow::start_program(start); !started) return failure(started.error());
  std::cout << "started " << version << std::endl;
  // Ends when told, so that the test sees the installer wait for it.
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (argc == 2 && mode == quarrow::kSelfCheckOption) {
    std::cout << quarrow::kSelfCheckAnswer << QUARROW_TEST_VERSION << std::endl;
    return 0;
  }
  if (argc == 5 && mode == "--update") return update(argv[2], argv[3], argv[4]);
  if (argc == 1) {
    const char* mark = std::getenv("QUARROW_TEST_STARTED_MARK");
    if (mark == nullptr) return 2;
    std::ofstream(mark, std::ios::binary) << quarrow::kSelfCheckAnswer << QUARROW_TEST_VERSION << '\n';
    return 0;
  }
  return 2;
}
