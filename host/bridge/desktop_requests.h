#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow {

// What the page may ask of the desktop besides its commands: notifications, saved files and opened
// images. Each is granted only to the app's own page, the one the command bridge answers.

// Whether the page at `page_uri` may show desktop notifications.
bool may_show_notifications(std::string_view page_uri);

// Whether a download of `download_uri`, started while the window shows `page_uri`, may be saved: only
// data that the app's own page made (a blob: URL of the app origin).
bool accepts_download(std::string_view download_uri, std::string_view page_uri);

// A path the user picked, or nothing when they cancelled.
using ChosenPath = std::function<void(std::optional<std::string>)>;

// The desktop's file dialogs. Each answers once, later, on the main thread.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // Asks where to save a file, offering `suggested_name`.
  virtual void choose_save_path(std::string_view suggested_name, ChosenPath done) = 0;
  // Asks for one image file to open.
  virtual void choose_image(ChosenPath done) = 0;
};

// The page's downloads and file requests, refused without asking unless the app's own page made them.
class DesktopRequests {
 public:
  explicit DesktopRequests(FileChooser& chooser) : chooser_(chooser) {}

  // Where to save a download; nothing means it is cancelled and nothing is written.
  void save_download(std::string_view download_uri, std::string_view page_uri, std::string_view suggested_name,
                     ChosenPath done);
  // The image the page's file field asked for.
  void open_image(std::string_view page_uri, ChosenPath done);

 private:
  FileChooser& chooser_;
};

}  // namespace quarrow
