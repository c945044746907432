#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "bridge/ipc_router.h"

namespace quarrow {

// The window operations the page may call, in whole physical pixels, plus the app version.
// Moves and resizes answer once the window stands at the requested place and size (or, should
// the window manager not grant it, after a short wait), so a page that animates the window paces
// itself on the real window. Also remembers the last primary-button press in the web view, which
// "window:start_dragging" turns into a window move.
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

  struct PendingChange {
    bool position;  // else size
    int x, y;  // logical position, or logical width and height
    IpcRouter::Reply reply;
  };

  static gboolean on_button_event(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_settle_timeout(gpointer self);

  bool is_applied(const PendingChange& change) const;
  void await(PendingChange change);
  void answer_applied_changes(bool all);

  int scale() const;
  CommandOutcome start_dragging();

  GtkWindow* window_;
  GtkWidget* web_view_;
  PrimaryPress press_;
  gulong press_handler_ = 0;
  gulong release_handler_ = 0;
  gulong configure_handler_ = 0;
  guint settle_timer_ = 0;
  std::vector<PendingChange> pending_;
};

}  // namespace quarrow
