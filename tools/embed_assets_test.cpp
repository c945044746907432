// Checks embed_assets: the library generated from tests/fixtures/embed-dist, and the generator's
// handling of layouts it must refuse and of unchanged output.

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bridge/embedded_assets.h"

namespace fs = std::filesystem;

namespace {

// Has to be the same tree the linked library was generated from, because the round-trip test
// compares the two file by file.
const fs::path fixture_dir = EMBED_ASSETS_FIXTURE_DIR;

// A file that cannot be opened reads as an empty string here, so tests check the generator's exit
// code before they compare its output.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates missing parent directories, so a case can simply list "assets/fonts/a.woff2". The
// temporary stream closes at the end of its statement, which puts the content in place before the
// generator runs.
void write_file(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The buffer is exactly asset.size bytes, which also tests the recorded size: if it is too small,
// decoding does not succeed, and if it is too large, the decoder sets out_size to a lower count.
std::string decompress(const quarrow::EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  std::size_t out_size = out.size();
  const auto result = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &out_size,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS) << asset.path;
  EXPECT_EQ(out_size, asset.size) << asset.path;
  return out;
}

struct RunResult {
  int exit_code;
  std::string stderr_text;
};

// Single quotes let paths with spaces, such as "unknown extension/dist", pass through the shell; a
// path must not itself contain a single quote. The shell opens the .stderr file beside the output,
// so that directory must already exist.
RunResult run_generator(const fs::path& dist, const fs::path& output) {
  const fs::path stderr_file = output.string() + ".stderr";
  const std::string command = std::string("'") + EMBED_ASSETS_EXECUTABLE + "' '" + dist.string() +
                              "' '" + output.string() + "' 2>'" + stderr_file.string() + "'";
  const int status = std::system(command.c_str());
  // std::system returns a wait status that has to be unpacked. -1 marks an abnormal end and still
  // counts as nonzero, so refusal tests also check the message.
  const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return {exit_code, read_file(stderr_file)};
}

// A fresh directory per test under the test temporary directory.
fs::path scratch_dir() {
  // Test info is available only while a test is running, so call this from a test body.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir =
      fs::path(::testing::TempDir()) / "embed_assets_test" / test->test_suite_name() / test->name();
  // Leftovers from an earlier run would matter: an old out.cpp would fail the check that a refused
  // build writes no output.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(EmbeddedFixtureTest, EveryFileRoundTripsInPathOrder) {
  std::map<std::string, std::string> expected;  // URL path -> bytes, sorted by path
  for (const auto& entry : fs::recursive_directory_iterator(fixture_dir)) {
    if (entry.is_regular_file()) {
      // Builds keys as url_path_of does, so assets/app.js becomes "/assets/app.js". The map's
      // string order matches the generator's sort by generic path.
      expected["/" + entry.path().lexically_relative(fixture_dir).generic_string()] =
          read_file(entry.path());
    }
  }
  // Two empty lists would compare equal and the test would pass without checking anything.
  ASSERT_FALSE(expected.empty());

  std::vector<std::string> embedded_paths;
  for (const quarrow::EmbeddedAsset& asset : quarrow::embedded_assets()) {
    embedded_paths.emplace_back(asset.path);
  }
  std::vector<std::string> expected_paths;
  for (const auto& [path, bytes] : expected) expected_paths.push_back(path);
  EXPECT_EQ(embedded_paths, expected_paths);

  for (const quarrow::EmbeddedAsset& asset : quarrow::embedded_assets()) {
    SCOPED_TRACE(std::string(asset.path));
    const auto bytes = expected.find(std::string(asset.path));
    // The path comparison above does not stop the test on a mismatch, so this must, before the
    // iterator is dereferenced.
    ASSERT_NE(bytes, expected.end());
    EXPECT_EQ(asset.size, bytes->second.size());
    EXPECT_EQ(decompress(asset), bytes->second);
  }
}

TEST(EmbeddedFixtureTest, MimeTypesFollowTheExtension) {
  // Covers each extension in the generator's table. The maps are compared whole, so a file added
  // to the fixture needs an entry here too.
  const std::map<std::string_view, std::string_view> expected = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/app.js", "text/javascript; charset=utf-8"},
      {"/assets/app.css", "text/css; charset=utf-8"},
      {"/assets/font.woff2", "font/woff2"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/assets/icon.png", "image/png"},
      {"/assets/favicon.ico", "image/x-icon"},
      {"/assets/manifest.json", "application/json"},
  };
  std::map<std::string_view, std::string_view> actual;
  for (const quarrow::EmbeddedAsset& asset : quarrow::embedded_assets()) {
    actual[asset.path] = asset.mime_type;
  }
  EXPECT_EQ(actual, expected);
}

TEST(EmbedAssetsTest, RefusesWhatItCannotServe) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // relative to the dist directory
    const char* message;             // part of the expected error
  };
  // The first two cases pass url_path_of and fail in file_type_of, the next three fail in
  // url_path_of, and the last gets as far as the final page check in load_assets.
  const Case cases[] = {
      {"unknown extension", {"index.html", "assets/notes.txt"}, "assets/notes.txt"},
      {"no extension", {"index.html", "assets/LICENSE"}, "assets/LICENSE"},
      {"nested directory", {"index.html", "assets/fonts/a.woff2"}, "assets/fonts/a.woff2"},
      {"file beside the page", {"index.html", "favicon.ico"}, "favicon.ico"},
      {"name needing encoding", {"index.html", "assets/app 1.js"}, "assets/app 1.js"},
      {"no page", {"assets/app.js"}, "no index.html"},
  };
  const fs::path root = scratch_dir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dist = root / c.name / "dist";
    for (const std::string& file : c.files) write_file(dist / file, "x");
    const fs::path output = root / c.name / "out.cpp";

    const RunResult result = run_generator(dist, output);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.stderr_text.find(c.message), std::string::npos) << result.stderr_text;
    // load_assets throws before write_if_changed is called, so nothing is created at the output
    // path.
    EXPECT_FALSE(fs::exists(output));
  }
}

TEST(EmbedAssetsTest, RefusesAMissingDirectory) {
  const fs::path root = scratch_dir();
  const RunResult result = run_generator(root / "absent", root / "out.cpp");
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.stderr_text.find("is not a directory"), std::string::npos)
      << result.stderr_text;
}

TEST(EmbedAssetsTest, RewritesTheOutputOnlyWhenItChanges) {
  const fs::path root = scratch_dir();
  const fs::path dist = root / "dist";
  // Works on a copy because the test later overwrites app.js.
  fs::copy(fixture_dir, dist, fs::copy_options::recursive);
  const fs::path output = root / "out.cpp";

  ASSERT_EQ(run_generator(dist, output).exit_code, 0);
  const std::string first = read_file(output);
  // Backdating by an hour makes a rewrite visible even if both runs fall within one tick of the
  // file system's clock.
  const auto old_time = fs::last_write_time(output) - std::chrono::hours(1);
  fs::last_write_time(output, old_time);

  ASSERT_EQ(run_generator(dist, output).exit_code, 0);
  EXPECT_EQ(fs::last_write_time(output), old_time) << "unchanged output was rewritten";
  EXPECT_EQ(read_file(output), first);

  // The new text must differ from the fixture's app.js, or the generated source would stay the
  // same and the checks below would fail.
  write_file(dist / "assets" / "app.js", "console.log(2);\n");
  ASSERT_EQ(run_generator(dist, output).exit_code, 0);
  EXPECT_NE(fs::last_write_time(output), old_time);
  EXPECT_NE(read_file(output), first);
}

}  // namespace
