/*
 * Checks the page's URI before the desktop is asked for anything. A refused request calls `done`
 * with nothing before the method returns, just as if the user had cancelled, while a granted one
 * hands `done` on to the chooser.
 */
#include "bridge/desktop_requests.h"

#include <utility>

#include "bridge/app_origin.h"

namespace quarrow {
bool may_show_notifications(std::string_view page_uri) { return is_app_uri(page_uri); }

bool accepts_download(std::string_view download_uri, std::string_view page_uri) {
  return is_app_uri(page_uri) && is_app_blob_uri(download_uri);
}

void DesktopRequests::save_download(std::string_view download_uri, std::string_view page_uri,
                                    std::string_view suggested_name, ChosenPath done) {
  if (!accepts_download(download_uri, page_uri)) return done(std::nullopt);
  chooser_.choose_save_path(suggested_name, std::move(done));
}

void DesktopRequests::open_image(std::string_view page_uri, ChosenPath done) {
  if (!is_app_uri(page_uri)) return done(std::nullopt);
  chooser_.choose_image(std::move(done));
}

}  // namespace quarrow
