#pragma once

#include <gtk/gtk.h>

#include "shell/ipc_router.h"

namespace quarrow {

// The window operations the page may call, in whole physical pixels, plus the app version.
// Also remembers the last primary-button press in the web view, which "window:start_dragging"
// turns into a window move.
class WindowOperations {
 public:
  WindowOperations(GtkWindow* window, GtkWidget* web_view);
  ~WindowOperations();

  WindowOperations(const WindowOperations&) = delete;
  WindowOperations& operator=(const WindowOperations&) = delete;

  void register_with(IpcRouter& router);

 private:
  struct PrimaryPress {
    bool held = false;
    gint button = 0;
    gint root_x = 0;
    gint root_y = 0;
    guint32 time = 0;
  };

  static gboolean on_button_event(GtkWidget*, GdkEventButton* event, gpointer self);

  int scale() const;
  CommandOutcome start_dragging();

  GtkWindow* window_;
  GtkWidget* web_view_;
  PrimaryPress press_;
  gulong press_handler_ = 0;
  gulong release_handler_ = 0;
};

}  // namespace quarrow
