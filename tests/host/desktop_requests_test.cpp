/*
 * Checks which page and data addresses may show notifications, save a download or pick an image,
 * and what the requester is told. A request passes through DesktopRequests to a scripted chooser,
 * which notes the question and answers at once, and the reply ends up in an Outcome. A refusal and
 * a cancelled dialog give the same empty reply, so the tests tell them apart by whether the
 * chooser was asked.
 */
#include "bridge/desktop_requests.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow {
namespace {

constexpr const char* kAppPage = "quarrow://app/index.html";
// An address of data made by the page at kAppPage: the prefix, the page's origin and an
// identifier.
constexpr const char* kAppBlob = "blob:quarrow://app/3f1e0c1a-8d2b-4a57-b3a4-6f0d8e2c9b71";

// Records each question and answers it with the next scripted path (nothing = cancelled).
class ScriptedChooser final : public FileChooser {
 public:
  std::vector<std::string> asked;
  // Stays in force for each question until changed; left empty, it acts as a user who cancels.
  std::optional<std::string> answer;

  void choose_save_path(std::string_view suggested_name, ChosenPath done) override {
    asked.push_back("save " + std::string(suggested_name));
    // Answers before returning, so a test can check the outcome straight after the request.
    done(answer);
  }
  void choose_image(ChosenPath done) override {
    asked.push_back("image");
    done(answer);
  }
};

// What a request ended with: unanswered, cancelled (nullopt) or a path.
struct Outcome {
  // Kept apart from path because an empty path alone could mean either a cancelled request or one
  // that was never answered.
  bool answered = false;
  std::optional<std::string> path;
  // The callback holds a pointer to this object, so the Outcome must stay where it is until the
  // request has been answered.
  ChosenPath record() {
    return [this](std::optional<std::string> chosen) {
      answered = true;
      path = std::move(chosen);
    };
  }
};

const char* const kForeignPages[] = {
    "https://example.com/",        "quarrow://app.evil.example/index.html", "quarrow://other/index.html",
    "file:///tmp/page.html",       "about:blank",                           "data:text/html,<p>x</p>",
    "",
};

TEST(DesktopRequests, NotificationsOnlyForTheAppsOwnPage) {
  EXPECT_TRUE(may_show_notifications(kAppPage));
  // The fragment only selects a place within the page, so the page still counts as the app's own.
  EXPECT_TRUE(may_show_notifications("quarrow://app/index.html#settings"));
  for (const char* page : kForeignPages) EXPECT_FALSE(may_show_notifications(page)) << page;
}

TEST(DesktopRequests, OnlyDataTheAppsPageMadeIsDownloaded) {
  EXPECT_TRUE(accepts_download(kAppBlob, kAppPage));
  // The app's blob is refused once the window shows any other page.
  for (const char* page : kForeignPages) EXPECT_FALSE(accepts_download(kAppBlob, page)) << page;
  // The page is the right one here, so the download's address alone decides. The app's blob origin
  // with nothing after the slash is refused, and so is the app's own page address without the blob
  // prefix.
  for (const char* download : {"blob:https://example.com/3f1e0c1a", "blob:quarrow://app.evil.example/3f1e0c1a",
                               "blob:quarrow://app/", "quarrow://app/index.html", "https://example.com/trades.csv",
                               "data:text/csv,a,b", "file:///etc/passwd", ""}) {
    EXPECT_FALSE(accepts_download(download, kAppPage)) << download;
  }
}

TEST(DesktopRequests, AnAcceptedDownloadGoesWhereTheUserChose) {
  ScriptedChooser chooser;
  chooser.answer = "/home/trader/exports/trades.csv";
  DesktopRequests requests(chooser);
  Outcome outcome;
  requests.save_download(kAppBlob, kAppPage, "quarrow-v2-trades-2025-01-06.csv", outcome.record());
  EXPECT_EQ(chooser.asked, std::vector<std::string>{"save quarrow-v2-trades-2025-01-06.csv"});
  ASSERT_TRUE(outcome.answered);
  EXPECT_EQ(outcome.path, "/home/trader/exports/trades.csv");
}

TEST(DesktopRequests, ACancelledDialogCancelsTheDownload) {
  ScriptedChooser chooser;
  // The chooser has no answer set, which makes it cancel.
  DesktopRequests requests(chooser);
  Outcome outcome;
  requests.save_download(kAppBlob, kAppPage, "trades.csv", outcome.record());
  EXPECT_EQ(chooser.asked.size(), 1u);
  ASSERT_TRUE(outcome.answered);
  EXPECT_EQ(outcome.path, std::nullopt);
}

TEST(DesktopRequests, ARefusedDownloadIsCancelledWithoutAsking) {
  ScriptedChooser chooser;
  // With a path ready, a request that did reach the chooser would end with that path and not
  // empty.
  chooser.answer = "/home/trader/trades.csv";
  DesktopRequests requests(chooser);
  Outcome from_foreign_page;
  // Each request has one wrong part, first the page and then the data, so either must be enough
  // for a refusal.
  requests.save_download(kAppBlob, "https://example.com/", "trades.csv", from_foreign_page.record());
  Outcome of_foreign_data;
  requests.save_download("https://example.com/trades.csv", kAppPage, "trades.csv", of_foreign_data.record());
  EXPECT_TRUE(chooser.asked.empty());
  for (const Outcome* outcome : {&from_foreign_page, &of_foreign_data}) {
    // A refused request still has to be answered, or the side that made it would go on waiting.
    EXPECT_TRUE(outcome->answered);
    EXPECT_EQ(outcome->path, std::nullopt);
  }
}

TEST(DesktopRequests, OnlyTheAppsPageOpensTheImageChooser) {
  ScriptedChooser chooser;
  chooser.answer = "/home/trader/me.png";
  DesktopRequests requests(chooser);
  Outcome chosen;
  requests.open_image(kAppPage, chosen.record());
  EXPECT_EQ(chosen.path, "/home/trader/me.png");
  for (const char* page : kForeignPages) {
    // A new Outcome for each page, so an answer left from an earlier round cannot hide a missing
    // one.
    Outcome refused;
    requests.open_image(page, refused.record());
    EXPECT_TRUE(refused.answered) << page;
    EXPECT_EQ(refused.path, std::nullopt) << page;
  }
  // The single entry comes from the app's own page; the foreign pages added none.
  EXPECT_EQ(chooser.asked, std::vector<std::string>{"image"});
}

}  // namespace
}  // namespace quarrow
