#include "shell/desktop_notifications.h"

#include <map>
#include <set>
#include <string>

#include "base/version.h"
#include "bridge/app_origin.h"
#include "bridge/desktop_notification_ledger.h"
#include "bridge/desktop_requests.h"

namespace quarrow {
namespace {

// The freedesktop notification service: every desktop's notification server speaks it, and unlike
// GNotification it needs no GApplication owning the app id on the bus, which a second, independent
// instance of the app could not have.
constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr char kDefaultAction[] = "default";

struct Notifications {
  Notifications(WebKitWebView* view, GtkWindow* toplevel) : web_view(view), window(toplevel) {}

  WebKitWebView* web_view;
  GtkWindow* window;
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  // Whether the server reads markup in bodies; asked once at start.
  bool body_markup = false;
  // Cancels the calls still under way when the web view goes.
  GCancellable* cancellable = g_cancellable_new();
  DesktopNotificationLedger ledger;
  // The page's notifications requested or shown, each with a reference and a "closed" handler.
  std::set<WebKitNotification*> held;
  // The activation token the server sent for a notification just before its action.
  std::map<guint32, std::string> activation_tokens;
};

std::string page_uri(WebKitWebView* web_view) {
  const gchar* uri = webkit_web_view_get_uri(web_view);
  return uri == nullptr ? std::string() : std::string(uri);
}

void let_go(Notifications& notifications, DesktopNotificationLedger::Key page) {
  auto* notification = const_cast<WebKitNotification*>(static_cast<const WebKitNotification*>(page));
  if (notifications.held.erase(notification) == 0) return;
  g_signal_handlers_disconnect_by_data(notification, &notifications);
  g_object_unref(notification);
}

void close_on_server(Notifications& notifications, guint32 id) {
  g_dbus_connection_call(notifications.bus, kService, kPath, kInterface, "CloseNotification", g_variant_new("(u)", id),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void activate(Notifications& notifications, guint32 id) {
  auto page = notifications.ledger.shown(id);
  if (!page) return;
  auto token = notifications.activation_tokens.find(id);
  // The token lets the window come to the front past the desktop's focus-stealing prevention.
  if (token != notifications.activation_tokens.end()) gtk_window_set_startup_id(notifications.window, token->second.c_str());
  gtk_window_present(notifications.window);
  webkit_notification_clicked(WEBKIT_NOTIFICATION(const_cast<void*>(*page)));
}

void on_service_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                       GVariant* parameters, gpointer data) {
  auto& notifications = *static_cast<Notifications*>(data);
  guint32 id = 0;
  if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    if (g_strcmp0(action, kDefaultAction) == 0) activate(notifications, id);
  } else if (g_strcmp0(signal, "ActivationToken") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* token = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &token);
    if (notifications.ledger.shown(id)) notifications.activation_tokens[id] = token;
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    g_variant_get(parameters, "(uu)", &id, nullptr);
    // Activation comes first, so a server that closes what was clicked has already been heard.
    notifications.activation_tokens.erase(id);
    if (auto page = notifications.ledger.server_closed(id)) let_go(notifications, *page);
  }
}

// The page closed its notification (or it was replaced by one with the same tag), perhaps before
// the server has answered the request to show it.
void on_page_closed(WebKitNotification* notification, gpointer data) {
  auto& notifications = *static_cast<Notifications*>(data);
  auto id = notifications.ledger.page_closed(notification);
  if (!id) return;  // still requested: closed when the server answers
  notifications.activation_tokens.erase(*id);
  close_on_server(notifications, *id);
  let_go(notifications, notification);
}

struct PendingNotify {
  Notifications* notifications;
  WebKitNotification* notification;
};

void on_notify_reply(GObject* bus, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingNotify*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_clear_error(&error);
  // A cancelled call's Notifications are gone, and with them every reference they held.
  if (!cancelled) {
    Notifications& notifications = *pending->notifications;
    if (reply == nullptr) {
      // No notification server: the page's own notice and tone still alert.
      notifications.ledger.request_failed(pending->notification);
      let_go(notifications, pending->notification);
    } else {
      guint32 id = 0;
      g_variant_get(reply, "(u)", &id);
      // A server may hand out an id again once it has closed its notification.
      if (auto previous = notifications.ledger.server_closed(id)) let_go(notifications, *previous);
      if (notifications.ledger.answered(pending->notification, id)) {
        close_on_server(notifications, id);
        let_go(notifications, pending->notification);
      }
    }
  }
  if (reply != nullptr) g_variant_unref(reply);
  delete pending;
}

void on_capabilities_reply(GObject* bus, GAsyncResult* result, gpointer data) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (reply == nullptr) return;  // cancelled with its Notifications, or no server yet
  GVariantIter* capabilities = nullptr;
  g_variant_get(reply, "(as)", &capabilities);
  const gchar* capability = nullptr;
  while (g_variant_iter_loop(capabilities, "&s", &capability)) {
    if (g_strcmp0(capability, "body-markup") == 0) static_cast<Notifications*>(data)->body_markup = true;
  }
  g_variant_iter_free(capabilities);
  g_variant_unref(reply);
}

gboolean on_show_notification(WebKitWebView* web_view, WebKitNotification* notification, gpointer data) {
  auto& notifications = *static_cast<Notifications*>(data);
  if (notifications.bus == nullptr || !may_show_notifications(page_uri(web_view))) return TRUE;
  const std::string app_id(kAppId);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", "Show");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(app_id.c_str()));
  const gchar* title = webkit_notification_get_title(notification);
  const gchar* body = webkit_notification_get_body(notification);
  const std::string body_text = notification_body(body == nullptr ? "" : body, notifications.body_markup);
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", "Quarrow", 0u, app_id.c_str(), title == nullptr ? "" : title,
                                       body_text.c_str(), &actions, &hints, -1);
  // Held, and heard when the page closes it, from before the server answers.
  notifications.held.insert(WEBKIT_NOTIFICATION(g_object_ref(notification)));
  notifications.ledger.requested(notification);
  g_signal_connect(notification, "closed", G_CALLBACK(on_page_closed), &notifications);
  g_dbus_connection_call(notifications.bus, kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, notifications.cancellable, on_notify_reply,
                         new PendingNotify{&notifications, notification});
  return TRUE;
}

gboolean on_permission_request(WebKitWebView* web_view, WebKitPermissionRequest* request, gpointer) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) && may_show_notifications(page_uri(web_view))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace

void connect_desktop_notifications(WebKitWebContext* context, WebKitWebView* web_view, GtkWindow* window) {
  // The app's page finds notifications granted from the start, so that it never has to ask.
  const std::string origin_uri = std::string(kAppOrigin) + "/";
  WebKitSecurityOrigin* app_origin = webkit_security_origin_new_for_uri(origin_uri.c_str());
  GList* allowed = g_list_append(nullptr, app_origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(app_origin);

  auto* notifications = new Notifications(web_view, window);
  notifications->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (notifications->bus != nullptr) {
    notifications->subscription = g_dbus_connection_signal_subscribe(notifications->bus, kService, kInterface, nullptr, kPath, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, on_service_signal, notifications, nullptr);
    g_dbus_connection_call(notifications->bus, kService, kPath, kInterface, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, notifications->cancellable,
                           on_capabilities_reply, notifications);
  }
  g_signal_connect(web_view, "show-notification", G_CALLBACK(on_show_notification), notifications);
  g_signal_connect(web_view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  // Freed with the web view, after which no signal reaches it.
  g_object_set_data_full(G_OBJECT(web_view), "quarrow-notifications", notifications, [](gpointer data) {
    auto* notifications = static_cast<Notifications*>(data);
    for (WebKitNotification* notification : notifications->held) {
      g_signal_handlers_disconnect_by_data(notification, notifications);
      g_object_unref(notification);
    }
    g_cancellable_cancel(notifications->cancellable);
    g_object_unref(notifications->cancellable);
    if (notifications->bus != nullptr) {
      g_dbus_connection_signal_unsubscribe(notifications->bus, notifications->subscription);
      g_object_unref(notifications->bus);
    }
    delete notifications;
  });
}

}  // namespace quarrow
