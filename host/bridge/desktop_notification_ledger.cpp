/*
 * Follows a notification through two maps: `requested` enters it in pending_, and `answered` moves
 * it to shown_ under the server's id, or drops it if the page closed it in between. There is no
 * lock, so the caller must not let calls overlap.
 */
#include "bridge/desktop_notification_ledger.h"

namespace quarrow {

void DesktopNotificationLedger::requested(Key page) { pending_[page] = false; }

void DesktopNotificationLedger::request_failed(Key page) { pending_.erase(page); }

bool DesktopNotificationLedger::answered(Key page, std::uint32_t id) {
  auto pending = pending_.find(page);
  const bool closed_meanwhile = pending != pending_.end() && pending->second;
  if (pending != pending_.end()) pending_.erase(pending);
  if (closed_meanwhile) return true;
  shown_[id] = page;
  return false;
}

std::optional<std::uint32_t> DesktopNotificationLedger::page_closed(Key page) {
  if (auto pending = pending_.find(page); pending != pending_.end()) {
    // There is no id to close yet, so the close is only noted; `answered` returns true once the id
    // arrives.
    pending->second = true;
    return std::nullopt;
  }
  // shown_ is keyed by the server's id, so finding an entry by page takes a scan.
  for (auto entry = shown_.begin(); entry != shown_.end(); ++entry) {
    if (entry->second != page) continue;
    const std::uint32_t id = entry->first;
    shown_.erase(entry);
    return id;
  }
  return std::nullopt;
}

std::optional<DesktopNotificationLedger::Key> DesktopNotificationLedger::server_closed(std::uint32_t id) {
  auto entry = shown_.find(id);
  if (entry == shown_.end()) return std::nullopt;
  Key page = entry->second;
  shown_.erase(entry);
  return page;
}

std::optional<DesktopNotificationLedger::Key> DesktopNotificationLedger::shown(std::uint32_t id) const {
  auto entry = shown_.find(id);
  if (entry == shown_.end()) return std::nullopt;
  return entry->second;
}

std::string notification_body(std::string_view text, bool server_reads_markup) {
  if (!server_reads_markup) return std::string(text);
  std::string escaped;
  escaped.reserve(text.size());
  // One pass over the original text keeps the new ampersands from being escaped again: "a<b&c"
  // becomes "a&lt;b&amp;c".
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace quarrow
