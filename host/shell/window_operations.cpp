/*
 * Carries out the page's window calls on the GTK window, converting between the page's physical
 * pixels and GTK's logical ones. Most calls answer at once. A move or resize is asked of GTK and
 * then parked in a pending list, which is checked on each configure event and emptied by a timer,
 * so its reply comes from one of the two. Button events on the web view keep the latest primary
 * press, which a later drag call needs. All of this state belongs to the main thread.
 */
#include "shell/window_operations.h"

#include "base/version.h"
#include "bridge/window_geometry.h"
#include "command/bridge_contract.h"

namespace quarrow {
namespace {

// Division drops the remainder: 1001 physical pixels at scale 2 become 500 logical ones, which
// read back as 1000. It is done in 64 bits, before the value is narrowed.
int to_logical(std::int64_t physical, int scale) { return static_cast<int>(physical / scale); }

// How long a move or resize may wait for the window to get there.
constexpr guint kSettleTimeoutMs = 250;

}  // namespace

WindowOperations::WindowOperations(GtkWindow* window, GtkWidget* web_view)
    : window_(GTK_WINDOW(g_object_ref(window))), web_view_(GTK_WIDGET(g_object_ref(web_view))) {
  gtk_widget_add_events(web_view_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  // The handlers receive a bare `this`, so the object must stay at its address and disconnect them
  // before it goes.
  press_handler_ = g_signal_connect(web_view_, "button-press-event", G_CALLBACK(on_button_event), this);
  release_handler_ = g_signal_connect(web_view_, "button-release-event", G_CALLBACK(on_button_event), this);
  configure_handler_ = g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
}

WindowOperations::~WindowOperations() {
  // The references taken in the constructor keep both widgets valid here even after the window has
  // been destroyed. A timer left running would call into a dead object.
  g_signal_handler_disconnect(web_view_, press_handler_);
  g_signal_handler_disconnect(web_view_, release_handler_);
  g_signal_handler_disconnect(window_, configure_handler_);
  if (settle_timer_ != 0) g_source_remove(settle_timer_);
  g_object_unref(web_view_);
  g_object_unref(window_);
}

gboolean WindowOperations::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<WindowOperations*>(self)->answer_applied_changes(false);
  return FALSE;
}

gboolean WindowOperations::on_settle_timeout(gpointer self) {
  auto* operations = static_cast<WindowOperations*>(self);
  // Returning G_SOURCE_REMOVE already ends this source, so the id is cleared first; otherwise
  // answer_applied_changes would remove the same source itself.
  operations->settle_timer_ = 0;
  operations->answer_applied_changes(true);
  return G_SOURCE_REMOVE;
}

bool WindowOperations::is_applied(const PendingChange& change) const {
  int a = 0, b = 0;
  if (change.position) {
    gtk_window_get_position(window_, &a, &b);
  } else {
    gtk_window_get_size(window_, &a, &b);
  }
  return a == change.x && b == change.y;
}

void WindowOperations::await(PendingChange change) {
  // A window already at its target may get no configure event, so the call is answered now instead
  // of waiting for the timeout.
  if (is_applied(change)) {
    change.reply(CommandOutcome::success(nullptr));
    return;
  }
  pending_.push_back(std::move(change));
  // One timer serves the whole list and starts afresh with each new change. A change made at 0 ms
  // and another at 200 ms are both answered by about 450 ms, if no third one follows.
  if (settle_timer_ != 0) g_source_remove(settle_timer_);
  settle_timer_ = g_timeout_add(kSettleTimeoutMs, on_settle_timeout, this);
}

void WindowOperations::answer_applied_changes(bool all) {
  // Replies are sent only after the list and the timer are settled, so a reply that led to a new
  // change would not disturb the loop over `pending_`.
  std::vector<PendingChange> answered;
  std::erase_if(pending_, [&](PendingChange& change) {
    if (!all && !is_applied(change)) return false;
    answered.push_back(std::move(change));
    return true;
  });
  if (pending_.empty() && settle_timer_ != 0) {
    g_source_remove(settle_timer_);
    settle_timer_ = 0;
  }
  // The window manager may place the window elsewhere than asked; the request itself succeeded.
  for (PendingChange& change : answered) change.reply(CommandOutcome::success(nullptr));
}

gboolean WindowOperations::on_button_event(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto& press = static_cast<WindowOperations*>(self)->press_;
  if (event->button == GDK_BUTTON_PRIMARY) {
    // Only a plain press counts as held. A release clears it, and so does the extra double-click
    // event GTK sends after the second press, so a double click does not leave a drag ready.
    press = {event->type == GDK_BUTTON_PRESS, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
             static_cast<gint>(event->y_root), event->time};
  }
  // FALSE passes the event on, so the page still gets its clicks.
  return FALSE;
}

int WindowOperations::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

CommandOutcome WindowOperations::start_dragging() {
  if (!press_.held) return CommandOutcome::failure("no primary button is pressed in the window");
  // The window manager takes over the pointer during the move, so the web view may never see the
  // release. Clearing the flag here lets one press start one drag at most.
  press_.held = false;
  gtk_window_begin_move_drag(window_, press_.button, press_.root_x, press_.root_y, press_.time);
  return CommandOutcome::success(nullptr);
}

void WindowOperations::register_with(IpcRouter& router) {
  using namespace contract;
  // The handlers below that touch the window capture `this`, so this object must live for as long
  // as the router may run them.
  router.add_operation<AppVersion>([](const AppVersion&) { return CommandOutcome::success(kVersion); });

  router.add_operation<WindowOuterPosition>([this](const WindowOuterPosition&) {
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    // GTK reports logical units: a window at 100, 50 with scale 2 is answered as 200, 100.
    return CommandOutcome::success(physical_position(x * scale(), y * scale()));
  });
  router.add_operation<WindowInnerSize>([this](const WindowInnerSize&) {
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    return CommandOutcome::success(physical_size(width * scale(), height * scale()));
  });
  router.add_deferred_operation<WindowSetPosition>([this](const WindowSetPosition& call, IpcRouter::Reply reply) {
    int x = to_logical(call.x, scale()), y = to_logical(call.y, scale());
    gtk_window_move(window_, x, y);
    await({true, x, y, std::move(reply)});
  });
  router.add_deferred_operation<WindowSetSize>([this](const WindowSetSize& call, IpcRouter::Reply reply) {
    if (call.width <= 0 || call.height <= 0) return reply(CommandOutcome::failure("window size must be positive"));
    int logical_width = to_logical(call.width, scale()), logical_height = to_logical(call.height, scale());
    gtk_window_resize(window_, logical_width, logical_height);
    await({false, logical_width, logical_height, std::move(reply)});
  });
  router.add_operation<WindowSetResizable>([this](const WindowSetResizable& call) {
    gtk_window_set_resizable(window_, call.resizable);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowMaximize>([this](const WindowMaximize&) {
    // This only asks the window manager, and the reply does not wait for it; a query straight
    // afterwards may still give the old state. The same goes for restoring and minimizing.
    gtk_window_maximize(window_);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowUnmaximize>([this](const WindowUnmaximize&) {
    gtk_window_unmaximize(window_);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowToggleMaximize>([this](const WindowToggleMaximize&) {
    if (gtk_window_is_maximized(window_)) {
      gtk_window_unmaximize(window_);
    } else {
      gtk_window_maximize(window_);
    }
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowIsMaximized>([this](const WindowIsMaximized&) {
    // A gboolean is an int; the cast makes the answer a boolean instead of a number.
    return CommandOutcome::success(static_cast<bool>(gtk_window_is_maximized(window_)));
  });
  router.add_operation<WindowMinimize>([this](const WindowMinimize&) {
    gtk_window_iconify(window_);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowClose>([this](const WindowClose&) {
    gtk_window_close(window_);
    return CommandOutcome::success(nullptr);
  });
  router.add_operation<WindowCurrentMonitor>([this](const WindowCurrentMonitor&) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    GdkMonitor* monitor =
        gdk_window == nullptr ? nullptr : gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
    // A window not yet realized has no GdkWindow and so no monitor; the page gets null, not a
    // failure.
    if (monitor == nullptr) return CommandOutcome::success(nullptr);
    int monitor_scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry, work_area;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work_area);
    const char* model = gdk_monitor_get_model(monitor);
    auto physical = [monitor_scale](const GdkRectangle& r) {
      // Uses the monitor's own scale: a logical 1920 by 1080 at scale 2 becomes 3840 by 2160.
      return PhysicalRect{r.x * monitor_scale, r.y * monitor_scale, r.width * monitor_scale, r.height * monitor_scale};
    };
    return CommandOutcome::success(monitor_info({
        .name = model == nullptr ? std::nullopt : std::optional<std::string>(model),
        .scale_factor = static_cast<double>(monitor_scale),
        .bounds = physical(geometry),
        .work_area = physical(work_area),
    }));
  });
  router.add_operation<WindowStartDragging>([this](const WindowStartDragging&) { return start_dragging(); });
}

}  // namespace quarrow
