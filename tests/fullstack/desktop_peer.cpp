// The desktop around the app in a full-stack test: a notification server on the session bus (the
// freedesktop org.freedesktop.Notifications service) and another X client that can take the input
// focus from the app's window.
// Reads commands from file descriptor 3, one a line:
//   activate <id>   the user activates notification <id> (ActionInvoked "default", then NotificationClosed)
//   focus           a window of this client takes the input focus
// Writes events to standard output as JSON lines: {"event":"ready"}, {"event":"notify",...},
// {"event":"close","id":N}, {"event":"focused"}.

#include <X11/Xlib.h>
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";

// GDBus checks incoming calls against this XML before on_method runs, so the signatures here must
// agree with the format strings used there and in the signal calls.
constexpr char kIntrospection[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

GDBusConnection* bus = nullptr;
// The last id given out. It is raised before use, so the first notification gets 1 and 0 stays
// free to mean "replaces nothing".
guint32 last_id = 0;
Display* display = nullptr;
Window focus_window = 0;

// Returns the text as a quoted JSON string. Bytes from 0x80 up pass through unchanged, so UTF-8
// text stays UTF-8.
std::string json_string(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p != '\0'; ++p) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and fall into the control
    // character branch below; the unsigned value keeps it out.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The flush matters because stdout to a pipe is fully buffered, and a reader waiting for an event
// would otherwise not see it.
void emit(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void closed(guint32 id, guint32 reason) {
  g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, "NotificationClosed", g_variant_new("(uu)", id, reason),
                                nullptr);
}

void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "GetCapabilities") == 0) {
    const gchar* capabilities[] = {"actions", "body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "desktop-peer", "quarrow-tests", "1", "1.2"));
  } else if (g_strcmp0(method, "Notify") == 0) {
    const gchar *app_name, *icon, *summary, *body;
    guint32 replaces = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    // The "&s" strings are borrowed from parameters and must not be freed, while the iterator and
    // the hints come with ownership and are released below.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app_name, &replaces, &icon, &summary, &body, &actions, &hints,
                  &timeout);
    // A nonzero replaces comes back as the id and leaves last_id alone. After ids 1 and 2, a call
    // replacing 1 reports 1 again and the next new one gets 3.
    guint32 id = replaces != 0 ? replaces : ++last_id;
    std::string action_list;
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) action_list += (action_list.empty() ? "" : ",") + json_string(action);
    g_variant_iter_free(actions);
    // Stays empty when the hint is missing or is not a string, since the lookup then leaves the
    // variable untouched.
    const gchar* desktop_entry = "";
    g_variant_lookup(hints, "desktop-entry", "&s", &desktop_entry);
    g_variant_unref(hints);
    emit("{\"event\":\"notify\",\"id\":" + std::to_string(id) + ",\"appName\":" + json_string(app_name) +
         ",\"summary\":" + json_string(summary) + ",\"body\":" + json_string(body) + ",\"actions\":[" + action_list +
         "],\"desktopEntry\":" + json_string(desktop_entry) + "}");
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (g_strcmp0(method, "CloseNotification") == 0) {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    emit("{\"event\":\"close\",\"id\":" + std::to_string(id) + "}");
    // In the notification specification, reason 3 means closed by a CloseNotification call and 2,
    // used for an activation, means dismissed by the user.
    closed(id, 3);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

// The connection and window are made on the first call and kept, so later calls only move the
// focus. If the display can't be opened, display stays null and the next command tries again.
void take_focus() {
  if (display == nullptr) display = XOpenDisplay(nullptr);
  if (display == nullptr) return emit("{\"event\":\"error\",\"message\":\"no display\"}");
  if (focus_window == 0) {
    focus_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 40, 40, 0, 0, 0);
    // Must come before the mapping: without this mask the server sends no MapNotify and the loop
    // below would wait forever.
    XSelectInput(display, focus_window, StructureNotifyMask);
    XMapWindow(display, focus_window);
    // Setting the focus to a window that is not yet viewable is a BadMatch error, so wait until
    // the map has happened.
    XEvent event;
    do XNextEvent(display, &event);
    while (event.type != MapNotify);
  }
  XSetInputFocus(display, focus_window, RevertToParent, CurrentTime);
  // Waits until the server has processed the focus request, so that "focused" is not reported
  // while it still sits in the output buffer.
  XSync(display, False);
  emit("{\"event\":\"focused\"}");
}

// Handles one line per call. End of input or a read error quits the main loop, which ends the
// process with status 0; unknown lines are ignored.
gboolean on_command(GIOChannel* channel, GIOCondition, gpointer loop) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }
  guint32 id = 0;
  if (std::sscanf(line, "activate %u", &id) == 1) {
    g_dbus_connection_emit_signal(bus, nullptr, kPath, kInterface, "ActionInvoked", g_variant_new("(us)", id, "default"),
                                  nullptr);
    closed(id, 2);
  } else if (g_str_has_prefix(line, "focus")) {
    take_focus();
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  GError* error = nullptr;
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
  // The object is registered before the name is requested, so a client that finds the name owned
  // also finds the methods behind it.
  g_dbus_connection_register_object(bus, kPath, node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
  // Flag 4 asks the bus not to queue the request: if another server holds the name, the call
  // answers at once with a result other than 1 (primary owner).
  GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "RequestName", g_variant_new("(su)", kInterface, 4u), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  guint32 result = 0;
  if (owned != nullptr) g_variant_get(owned, "(u)", &result);
  // result is still 0 if the call itself failed, so this one test covers both a bus error and a
  // name that is taken.
  if (result != 1) {
    std::fprintf(stderr, "could not own %s\n", kInterface);
    return 1;
  }
  g_variant_unref(owned);
  emit("{\"event\":\"ready\"}");

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(3);
  // G_IO_HUP wakes the callback when the writing end is closed, so the peer exits along with
  // whoever drives it.
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_command, loop);
  g_main_loop_run(loop);
  return 0;
}
