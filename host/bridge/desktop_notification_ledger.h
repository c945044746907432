#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow {

// The page's notifications on the desktop's notification server: which the server shows under
// which id, and which the page closed while the server had not yet answered the request to show
// it. Pages' notifications are opaque keys; the caller keeps their references.
class DesktopNotificationLedger {
 public:
  using Key = const void*;

  // A request to show `page` has gone to the server.
  void requested(Key page);

  // The server could not be asked or did not answer: nothing of `page` is shown.
  void request_failed(Key page);

  // The server shows `page` as `id`. True when the page has closed it meanwhile: the caller
  // closes `id` on the server at once and lets `page` go.
  bool answered(Key page, std::uint32_t id);

  // The page closed its notification: the server's id to close, if the server shows it.
  std::optional<std::uint32_t> page_closed(Key page);

  // The server closed `id` (the user dismissed or activated it): the page's notification, if it
  // was one of ours, for the caller to let go.
  std::optional<Key> server_closed(std::uint32_t id);

  // The page's notification shown as `id`, if any.
  std::optional<Key> shown(std::uint32_t id) const;

 private:
  std::map<Key, bool> pending_;  // page -> closed by the page before the answer
  std::map<std::uint32_t, Key> shown_;
};

// The body as the notification server must receive it: servers that read markup in bodies (they
// list "body-markup" among their capabilities) get `&`, `<` and `>` escaped so that text from the
// trading service is shown as written.
std::string notification_body(std::string_view text, bool server_reads_markup);

}  // namespace quarrow
