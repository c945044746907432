/*
 * Tests looking up embedded, Brotli-compressed files by request path, and the headers sent with
 * the answer. Plain fixture files are compressed once into owned buffers, turned into the
 * EmbeddedAsset table a store is built from, and compared with what the store returns. Requests
 * for intact files must give back the original bytes, inexact paths a 404, and damaged data a 500.
 * The damage tests work on copies, because the compressed fixture is shared by all tests in the
 * process.
 */
#include "bridge/asset_store.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bridge/app_origin.h"

namespace quarrow {
namespace {

std::vector<unsigned char> brotli_compress(std::string_view data) {
  // Sized for the worst case first. out_size goes in as the capacity and comes back as the length
  // written, to which the buffer is then cut.
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(data.size()));
  std::size_t out_size = out.size();
  const bool ok = BrotliEncoderCompress(6, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                        reinterpret_cast<const std::uint8_t*>(data.data()),
                                        &out_size, out.data());
  EXPECT_TRUE(ok);
  out.resize(out_size);
  return out;
}

// A script the size of a real bundle (a few hundred kB).
std::string large_script() {
  std::string text;
  std::uint32_t state = 12345;
  while (text.size() < 300'000) {
    // Unsigned arithmetic wraps at 32 bits by definition and the seed is fixed, so every run gets
    // the same script. The changing numbers keep it from shrinking to almost nothing, as one
    // repeated line would.
    state = state * 1664525u + 1013904223u;
    text += "const v" + std::to_string(state % 997) + " = " + std::to_string(state >> 8) + ";\n";
  }
  return text;
}

struct FixtureFile {
  std::string path;
  std::string mime_type;
  std::string content;
};

// Index.html must stay first, because the test for "/" takes front() as the page. The font's
// length is given explicitly as 10, since its content holds zero bytes at which a plain literal
// would end.
const std::vector<FixtureFile>& fixture_files() {
  static const std::vector<FixtureFile> files = {
      {"/index.html", "text/html; charset=utf-8",
       "<!doctype html><html lang=\"en\"><title>Quarrow</title></html>"},
      {"/assets/index-3f9a1c.js", "text/javascript; charset=utf-8", large_script()},
      {"/assets/index-77b0e2.css", "text/css; charset=utf-8", "body{margin:0}"},
      {"/assets/inter-400.woff2", "font/woff2", std::string("wOF2\0\1\0\0\xff\x80", 10)},
      {"/assets/empty.json", "application/json", ""},
  };
  return files;
}

struct CompressedFile {
  std::string path;
  std::string mime_type;
  std::vector<unsigned char> brotli;
  // The length of the uncompressed content, not of the brotli data; the corruption test changes it
  // separately.
  std::size_t size;
};

// Built on first use and kept, so the large script is compressed only once. Order follows
// fixture_files().
const std::vector<CompressedFile>& compressed_fixture() {
  static const std::vector<CompressedFile> files = [] {
    std::vector<CompressedFile> compressed;
    for (const FixtureFile& file : fixture_files()) {
      compressed.push_back(
          {file.path, file.mime_type, brotli_compress(file.content), file.content.size()});
    }
    return compressed;
  }();
  return files;
}

std::vector<EmbeddedAsset> asset_table(const std::vector<CompressedFile>& files) {
  std::vector<EmbeddedAsset> assets;
  for (const CompressedFile& file : files) {
    assets.push_back({file.path, file.mime_type, file.brotli, file.size});
  }
  return assets;
}

TEST(AssetStoreTest, ServesEveryFileWithItsMimeType) {
  const std::vector<EmbeddedAsset> assets = asset_table(compressed_fixture());
  const AssetStore store(assets);
  for (const FixtureFile& file : fixture_files()) {
    SCOPED_TRACE(file.path);
    const AssetResponse response = store.get(file.path);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.mime_type, file.mime_type);
    // Compares whole strings, so the font's zero bytes and the empty file are covered as well.
    EXPECT_EQ(response.body, file.content);
  }
}

// "/" is the one path that is served without being in the table.
TEST(AssetStoreTest, RootServesThePage) {
  const std::vector<EmbeddedAsset> assets = asset_table(compressed_fixture());
  const AssetResponse response = AssetStore(assets).get("/");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.mime_type, "text/html; charset=utf-8");
  EXPECT_EQ(response.body, fixture_files().front().content);
}

// The match is byte for byte: no case folding, no merging of slashes, no resolving of dots, no
// percent-decoding, and no cutting off of a query or fragment. A caller that has a full URL must
// therefore pass only its path.
TEST(AssetStoreTest, AnythingButAnExactPathIsNotFound) {
  const std::vector<EmbeddedAsset> assets = asset_table(compressed_fixture());
  const AssetStore store(assets);
  // The row with length 12 is "/index.html" (11 characters) plus a zero byte; without the explicit
  // length the view would end before it and name a real file.
  const std::string_view paths[] = {
      "",
      "index.html",
      "/index.htm",
      "/index.html/",
      "/INDEX.HTML",
      "//",
      "//index.html",
      "/assets",
      "/assets/",
      "/assets//index-77b0e2.css",
      "assets/index-77b0e2.css",
      "/assets/../index.html",
      "/assets/./index-77b0e2.css",
      "/./index.html",
      "/%69ndex.html",
      "/assets/index-77b0e2%2Ecss",
      "/assets%2Findex-77b0e2.css",
      "/index.html?x=1",
      "/index.html#top",
      "/assets/index-77b0e2.css ",
      std::string_view("/index.html\0", 12),
      "/favicon.ico",
      "/dist/index.html",
  };
  for (const std::string_view path : paths) {
    // PrintToString quotes and escapes the path, so the zero byte and the trailing space can be
    // seen in a failure.
    SCOPED_TRACE(::testing::PrintToString(std::string(path)));
    const AssetResponse response = store.get(path);
    EXPECT_EQ(response.status, 404);
    EXPECT_TRUE(response.mime_type.empty());
    EXPECT_TRUE(response.body.empty());
  }
}

TEST(AssetStoreTest, CorruptDataIsAServerErrorNotACrash) {
  constexpr std::string_view css = "/assets/index-77b0e2.css";
  constexpr std::string_view script = "/assets/index-3f9a1c.js";
  struct Case {
    const char* name;
    std::string_view path;
    void (*corrupt)(CompressedFile&);
  };
  // The rows damage either the stream or the recorded size. The size must match in both
  // directions: with one too large the data ends early, with one too small it decodes to more than
  // announced. Extra bytes after a complete stream count as damage too, and so does an empty file
  // whose size says 1.
  const Case cases[] = {
      {"no data", css, [](CompressedFile& f) { f.brotli.clear(); }},
      {"truncated", script, [](CompressedFile& f) { f.brotli.resize(f.brotli.size() / 2); }},
      {"last byte missing", css, [](CompressedFile& f) { f.brotli.pop_back(); }},
      {"trailing bytes", css, [](CompressedFile& f) { f.brotli.push_back(0); }},
      {"not brotli", css, [](CompressedFile& f) { f.brotli.assign(16, 0xff); }},
      {"size one too large", script, [](CompressedFile& f) { ++f.size; }},
      {"size one too small", script, [](CompressedFile& f) { --f.size; }},
      {"empty file with a size", "/assets/empty.json", [](CompressedFile& f) { f.size = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, so that the damage of one case does not reach the shared fixture and the cases after
    // it.
    std::vector<CompressedFile> files = compressed_fixture();
    for (CompressedFile& file : files) {
      if (file.path == c.path) c.corrupt(file);
    }
    const std::vector<EmbeddedAsset> assets = asset_table(files);
    // Building the store over a damaged table is expected to work; the fault shows only when that
    // file is requested.
    const AssetStore store(assets);
    const AssetResponse response = store.get(c.path);
    EXPECT_EQ(response.status, 500);
    EXPECT_TRUE(response.mime_type.empty());
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(store.get("/").status, 200) << "other files are unaffected";
  }
}

// Every response, a missing or corrupt file's too, carries the page's policy; the web view is told
// the type and may not guess another.
TEST(AssetStoreTest, EveryResponseCarriesThePolicyHeaders) {
  const std::vector<EmbeddedAsset> assets = asset_table(compressed_fixture());
  const AssetStore store(assets);
  struct Case {
    const char* path;
    const char* content_type;
  };
  // A failed lookup returns an empty mime_type, as the 404 test checks, so the text/plain expected
  // here has to be supplied by asset_response_headers.
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/no-such-file", "text/plain; charset=utf-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::map<std::string, std::string, std::less<>> headers;
    for (const ResponseHeader& header : asset_response_headers(store.get(c.path))) {
      // emplace reports false for a name already present, which catches a header sent twice; the
      // map alone would hide it.
      EXPECT_TRUE(headers.emplace(std::string(header.name), header.value).second) << header.name;
    }
    // Comparing whole maps also fails on an unexpected extra header, while the order of the
    // headers does not matter.
    EXPECT_EQ(headers, (std::map<std::string, std::string, std::less<>>{
                           {"Cache-Control", "no-store"},
                           {"Content-Security-Policy", std::string(kContentSecurityPolicy)},
                           {"Content-Type", c.content_type},
                           {"X-Content-Type-Options", "nosniff"},
                       }));
  }
}

}  // namespace
}  // namespace quarrow
