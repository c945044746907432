/*
 * Walks the ledger through the orders in which a page and the notification server can open and
 * close a notification, then checks how body text is escaped. The ledger links a page's key to the
 * number the server answers with, and each test asks it from both sides to show that a closed
 * entry is gone from both.
 */
#include "bridge/desktop_notification_ledger.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

// Two page notifications, as the keys the ledger sees.
int pages[2];
const void* const first = &pages[0];
const void* const second = &pages[1];

TEST(DesktopNotificationLedger, APageClosingBeforeTheServerAnswersClosesItOnTheServerOnceItDoes) {
  DesktopNotificationLedger ledger;
  ledger.requested(first);
  EXPECT_EQ(ledger.page_closed(first), std::nullopt) << "nothing to close on the server yet";
  // True tells the caller to close number 7 on the server now, since the page's earlier close had
  // no number to return.
  EXPECT_TRUE(ledger.answered(first, 7)) << "closed at once when the answer comes";
  EXPECT_EQ(ledger.shown(7), std::nullopt);
  EXPECT_EQ(ledger.server_closed(7), std::nullopt) << "nothing kept of it";
}

TEST(DesktopNotificationLedger, ShownNotificationsAreClosedByWhicheverSideClosesFirst) {
  DesktopNotificationLedger ledger;
  ledger.requested(first);
  ledger.requested(second);
  EXPECT_FALSE(ledger.answered(first, 1));
  EXPECT_FALSE(ledger.answered(second, 2));
  EXPECT_EQ(ledger.shown(1), first);
  EXPECT_EQ(ledger.shown(2), second);

  // The page closes the first and the server the second, and each call returns the key or number
  // the other side needs.
  EXPECT_EQ(ledger.page_closed(first), 1u);
  EXPECT_EQ(ledger.page_closed(first), std::nullopt) << "closed once";
  EXPECT_EQ(ledger.server_closed(2), second);
  EXPECT_EQ(ledger.page_closed(second), std::nullopt) << "the server has closed it already";
  EXPECT_EQ(ledger.shown(1), std::nullopt);
  EXPECT_EQ(ledger.shown(2), std::nullopt);
}

TEST(DesktopNotificationLedger, AFailedRequestLeavesNothingBehind) {
  DesktopNotificationLedger ledger;
  ledger.requested(first);
  ledger.request_failed(first);
  EXPECT_EQ(ledger.page_closed(first), std::nullopt);
  // This key was not requested beforehand, yet its answer is recorded under 3, and the failed
  // request for the other key does not disturb it.
  EXPECT_FALSE(ledger.answered(second, 3));
  EXPECT_EQ(ledger.server_closed(3), second);
}

TEST(NotificationBody, EscapesMarkupOnlyForServersThatReadIt) {
  // An ampersand is escaped even where it begins an entity, so "&amp;" becomes "&amp;amp;" and is
  // displayed as typed. Quotes, line breaks and characters outside ASCII stay unchanged in both
  // modes.
  const struct {
    const char* text;
    bool markup;
    const char* sent;
  } cases[] = {
      {"Momentum <b>v2</b> & co signal", true, "Momentum &lt;b&gt;v2&lt;/b&gt; &amp; co signal"},
      {"Momentum <b>v2</b> & co signal", false, "Momentum <b>v2</b> & co signal"},
      {"&amp; stays as typed", true, "&amp;amp; stays as typed"},
      {"Entry 5,012.25 · 2 units\n\"quoted\" 'x'", true, "Entry 5,012.25 · 2 units\n\"quoted\" 'x'"},
      {"", true, ""},
  };
  for (const auto& [text, markup, sent] : cases) EXPECT_EQ(notification_body(text, markup), sent) << text;
}

}  // namespace
}  // namespace quarrow
