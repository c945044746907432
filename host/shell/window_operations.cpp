#include "shell/window_operations.h"

#include <nlohmann/json.hpp>

#include "app/arguments.h"

namespace quarrow {
namespace {

using nlohmann::json;

json point(int x, int y) { return {{"x", x}, {"y", y}}; }
json size(int width, int height) { return {{"width", width}, {"height", height}}; }

int to_logical(std::int64_t physical, int scale) { return static_cast<int>(physical / scale); }

template <typename Operation>
IpcRouter::ShellOperation with_arguments(std::string name, Operation operation) {
  return [name = std::move(name), operation](const json& arguments) {
    try {
      ArgumentReader reader(name, arguments);
      return operation(reader);
    } catch (const ArgumentError& error) {
      return CommandOutcome::failure(error.what());
    }
  };
}

}  // namespace

WindowOperations::WindowOperations(GtkWindow* window, GtkWidget* web_view)
    : window_(window), web_view_(GTK_WIDGET(g_object_ref(web_view))) {
  gtk_widget_add_events(web_view_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  press_handler_ = g_signal_connect(web_view_, "button-press-event", G_CALLBACK(on_button_event), this);
  release_handler_ = g_signal_connect(web_view_, "button-release-event", G_CALLBACK(on_button_event), this);
}

WindowOperations::~WindowOperations() {
  g_signal_handler_disconnect(web_view_, press_handler_);
  g_signal_handler_disconnect(web_view_, release_handler_);
  g_object_unref(web_view_);
}

gboolean WindowOperations::on_button_event(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto& press = static_cast<WindowOperations*>(self)->press_;
  if (event->button == GDK_BUTTON_PRIMARY) {
    press = {event->type == GDK_BUTTON_PRESS, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
             static_cast<gint>(event->y_root), event->time};
  }
  return FALSE;
}

int WindowOperations::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

CommandOutcome WindowOperations::start_dragging() {
  if (!press_.held) return CommandOutcome::failure("no primary button is pressed in the window");
  press_.held = false;
  gtk_window_begin_move_drag(window_, press_.button, press_.root_x, press_.root_y, press_.time);
  return CommandOutcome::success(nullptr);
}

void WindowOperations::register_with(IpcRouter& router) {
  router.add_shell_operation("app:version", [](const json&) { return CommandOutcome::success(QUARROW_VERSION); });

  router.add_shell_operation("window:outer_position", [this](const json&) {
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    return CommandOutcome::success(point(x * scale(), y * scale()));
  });
  router.add_shell_operation("window:inner_size", [this](const json&) {
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    return CommandOutcome::success(size(width * scale(), height * scale()));
  });
  router.add_shell_operation("window:set_position",
                             with_arguments("window:set_position", [this](const ArgumentReader& args) {
                               std::int64_t x = args.integer("x"), y = args.integer("y");
                               gtk_window_move(window_, to_logical(x, scale()), to_logical(y, scale()));
                               return CommandOutcome::success(nullptr);
                             }));
  router.add_shell_operation("window:set_size", with_arguments("window:set_size", [this](const ArgumentReader& args) {
                               std::int64_t width = args.integer("width"), height = args.integer("height");
                               if (width <= 0 || height <= 0) {
                                 return CommandOutcome::failure("window size must be positive");
                               }
                               gtk_window_resize(window_, to_logical(width, scale()), to_logical(height, scale()));
                               return CommandOutcome::success(nullptr);
                             }));
  router.add_shell_operation("window:set_resizable",
                             with_arguments("window:set_resizable", [this](const ArgumentReader& args) {
                               gtk_window_set_resizable(window_, args.boolean("resizable"));
                               return CommandOutcome::success(nullptr);
                             }));
  router.add_shell_operation("window:maximize", [this](const json&) {
    gtk_window_maximize(window_);
    return CommandOutcome::success(nullptr);
  });
  router.add_shell_operation("window:unmaximize", [this](const json&) {
    gtk_window_unmaximize(window_);
    return CommandOutcome::success(nullptr);
  });
  router.add_shell_operation("window:toggle_maximize", [this](const json&) {
    if (gtk_window_is_maximized(window_)) {
      gtk_window_unmaximize(window_);
    } else {
      gtk_window_maximize(window_);
    }
    return CommandOutcome::success(nullptr);
  });
  router.add_shell_operation("window:is_maximized", [this](const json&) {
    return CommandOutcome::success(static_cast<bool>(gtk_window_is_maximized(window_)));
  });
  router.add_shell_operation("window:minimize", [this](const json&) {
    gtk_window_iconify(window_);
    return CommandOutcome::success(nullptr);
  });
  router.add_shell_operation("window:close", [this](const json&) {
    gtk_window_close(window_);
    return CommandOutcome::success(nullptr);
  });
  router.add_shell_operation("window:current_monitor", [this](const json&) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    GdkMonitor* monitor =
        gdk_window == nullptr ? nullptr : gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window);
    if (monitor == nullptr) return CommandOutcome::success(nullptr);
    int monitor_scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry, work_area;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work_area);
    const char* model = gdk_monitor_get_model(monitor);
    return CommandOutcome::success({
        {"name", model == nullptr ? json(nullptr) : json(model)},
        {"scaleFactor", monitor_scale},
        {"position", point(geometry.x * monitor_scale, geometry.y * monitor_scale)},
        {"size", size(geometry.width * monitor_scale, geometry.height * monitor_scale)},
        {"workArea",
         {{"position", point(work_area.x * monitor_scale, work_area.y * monitor_scale)},
          {"size", size(work_area.width * monitor_scale, work_area.height * monitor_scale)}}},
    });
  });
  router.add_shell_operation("window:start_dragging", [this](const json&) { return start_dragging(); });
}

}  // namespace quarrow
