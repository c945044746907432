/*
 * Runs a service with and without a release feed file and compares its HTTP answers with the bytes
 * on disk. The tests write the files first, name the feed in the harness options and then fetch
 * over HTTPS. A running service has to follow later changes of the feed file, and files in the
 * feed's folder are served by name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/service_harness.h"

namespace quarrow::demo::testing {
namespace {

TEST(ReleaseFeed, WithoutAFeedNoReleaseIsPublished) {
  ServiceHarness service;
  const HttpReply reply = service.http().get("/v1/releases/latest.json");
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.body, R"({"error":"No release published"})");
}

TEST(ReleaseFeed, ServesTheFeedFilesCurrentBytes) {
  const std::filesystem::path feed = std::filesystem::path(::testing::TempDir()) / "quarrow-demo-release-feed.json";
  const std::string first = R"({"version":"0.2.9","notes":"Fixes","pub_date":"2025-03-12T12:00:00Z","platforms":{}})";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the service is asked for it.
  std::ofstream(feed, std::ios::trunc) << first;
  ServiceHarness service({.release_feed = feed.string()});

  const HttpReply reply = service.http().get("/v1/releases/latest.json");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, first);
  EXPECT_EQ(reply.headers.find("Content-Type")->second, "application/json");

  // The same service must return the new text and, once the file is gone, 404; an answer kept from
  // the first request would fail both checks.
  const std::string second = R"({"version":"0.3.0"})";
  std::ofstream(feed, std::ios::trunc) << second;
  EXPECT_EQ(service.http().get("/v1/releases/latest.json").body, second);

  std::filesystem::remove(feed);
  EXPECT_EQ(service.http().get("/v1/releases/latest.json").status, 404);
}

TEST(ReleaseFeed, ServesThePackagesBesideTheFeed) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "quarrow-demo-releases";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "latest.json", std::ios::trunc) << "{}";
  // The literal is split because E is a hex digit and would extend the \x7f escape. The explicit
  // length keeps the bytes after the zero byte, where a plain C string would end.
  const std::string package("\x7f" "ELF\0new build", 13);
  std::ofstream(folder / "quarrow-0.2.9", std::ios::binary | std::ios::trunc) << package;
  // This file really exists one level above the feed's folder, so a 404 for the two paths leading
  // to it shows a refusal and not just an absent file.
  std::ofstream(std::filesystem::path(::testing::TempDir()) / "outside", std::ios::trunc) << "secret";
  ServiceHarness service({.release_feed = (folder / "latest.json").string()});

  const HttpReply reply = service.http().get("/v1/releases/quarrow-0.2.9");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, package);
  EXPECT_EQ(reply.headers.find("Content-Type")->second, "application/octet-stream");
  for (const char* path : {"/v1/releases/missing", "/v1/releases/..%2Foutside", "/v1/releases/../outside",
                           "/v1/releases/.hidden"}) {
    EXPECT_EQ(service.http().get(path).status, 404) << path;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quarrow::demo::testing
