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
  std::ofstream(feed, std::ios::trunc) << first;
  ServiceHarness service({.release_feed = feed.string()});

  const HttpReply reply = service.http().get("/v1/releases/latest.json");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, first);
  EXPECT_EQ(reply.headers.find("Content-Type")->second, "application/json");

  const std::string second = R"({"version":"0.3.0"})";
  std::ofstream(feed, std::ios::trunc) << second;
  EXPECT_EQ(service.http().get("/v1/releases/latest.json").body, second);

  std::filesystem::remove(feed);
  EXPECT_EQ(service.http().get("/v1/releases/latest.json").status, 404);
}

}  // namespace
}  // namespace quarrow::demo::testing
