/*
 * Builds the program's single window around a web view and runs the GTK main loop until that
 * window is destroyed. `run_shell` wires everything in dependency order: display, mailbox and
 * router, web context, bridge script, web view, window, signal handlers, and only then the first
 * page load. Work finished on other threads comes back through the shared mailbox, which wakes the
 * main loop with an idle source. Destroying the window closes the mailbox and ends the loop.
 * `run_shell` then waits for running commands and reports how the session ended.
 */
#include "shell/shell_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "base/thread_sanitizer.h"
#include "base/version.h"
#include "bridge/app_origin.h"
#include "bridge/asset_store.h"
#include "bridge/bridge_script.h"
#include "bridge/bridge_token.h"
#include "bridge/embedded_assets.h"
#include "bridge/ipc_router.h"
#include "bridge/main_thread_mailbox.h"
#include "bridge/navigation_policy.h"
#include "bridge/page_reload_budget.h"
#include "bridge/permissions.h"
#include "bridge/restart_operation.h"
#include "bridge/task_runner.h"
#include "command/bridge_contract.h"
#include "shell/app_scheme.h"
#include "bridge/desktop_requests.h"
#include "shell/desktop_notifications.h"
#include "shell/file_choosers.h"
#include "shell/ipc_handler.h"
#include "shell/page_files.h"
#include "shell/render_policy.h"
#include "shell/window_icon.h"
#include "shell/window_operations.h"

namespace quarrow {
namespace {

// One size serves as both the default and the minimum of a window the user cannot resize.
constexpr int kWindowWidth = contract::kSignInWindowWidth;
constexpr int kWindowHeight = contract::kSignInWindowHeight;

// Delivers `mailbox` from the default main context, which keeps it alive until then.
void schedule_delivery(std::shared_ptr<MainThreadMailbox> mailbox) {
  // The C callbacks below take a single pointer, so a heap copy of the shared pointer carries the
  // ownership. It is freed by the source's destroy callback, not by the delivery.
  auto* held = new std::shared_ptr<MainThreadMailbox>(std::move(mailbox));
  hand_over_to_another_thread(held);
  GSource* source = g_idle_source_new();
  // An idle source starts at a lower priority, where GTK's layout and drawing would go first. At
  // the default priority, replies are handled on a par with input events.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        handed_over_from_another_thread(data);
        (*static_cast<std::shared_ptr<MainThreadMailbox>*>(data))->deliver();
        // One delivery per source; removing it leads GLib to call the destroy callback below.
        return G_SOURCE_REMOVE;
      },
      held,
      [](gpointer data) {
        // Needed here as well as in the delivery, because GLib also runs this callback for a
        // source destroyed before it was ever dispatched.
        handed_over_from_another_thread(data);
        delete static_cast<std::shared_ptr<MainThreadMailbox>*>(data);
      });
  // Attaching only queues the source: it never runs on the posting thread, even once no thread
  // owns the context any more.
  g_source_attach(source, nullptr);
  // The context holds its own reference once the source is attached.
  g_source_unref(source);
}

// The wake-up callback needs a shared pointer to the mailbox that owns it, which does not exist
// until the mailbox is built. It therefore captures a cell that is filled in afterwards. The cell
// holds a weak pointer, since a strong one would make the mailbox own itself and never be freed.
// When the mailbox is already going away, the lock fails and nothing is scheduled.
std::shared_ptr<MainThreadMailbox> create_main_loop_mailbox() {
  auto self = std::make_shared<std::weak_ptr<MainThreadMailbox>>();
  auto mailbox = std::make_shared<MainThreadMailbox>([self] {
    if (auto alive = self->lock()) schedule_delivery(std::move(alive));
  });
  *self = mailbox;
  return mailbox;
}

// Takes a plain pointer, which stays valid because `run_shell` holds the mailbox until after the
// main loop has returned.
void on_window_destroy(GtkWidget*, gpointer mailbox) {
  static_cast<MainThreadMailbox*>(mailbox)->close();
  gtk_main_quit();
}

// Hands `uri` to the desktop's default handler for its scheme; a desktop without one shows nothing.
void open_in_desktop_browser(WebKitWebView* web_view, const gchar* uri) {
  // For a widget outside any window, GTK returns the topmost ancestor, possibly the view itself,
  // hence the type check before the cast.
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(web_view));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(parent, uri, GDK_CURRENT_TIME, &error)) g_clear_error(&error);
}

gboolean on_decide_policy(WebKitWebView* web_view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  // A response decision is a different class without a navigation action, so the cast below would
  // be wrong for it. FALSE leaves it to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NavigationKind kind = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? NavigationKind::kNewWindow
                                                                              : NavigationKind::kInWindow;
  // A request without an address is judged as the empty string. The user gesture flag lets the
  // policy tell a click from a navigation started by script.
  switch (decide_navigation(uri == nullptr ? "" : uri, kind, webkit_navigation_action_is_user_gesture(action))) {
    case NavigationDecision::kAllow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationDecision::kOpenExternally:
      webkit_policy_decision_ignore(decision);
      open_in_desktop_browser(web_view, uri);
      break;
    case NavigationDecision::kDownload:
      webkit_policy_decision_download(decision);
      break;
    case NavigationDecision::kRefuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  // TRUE tells WebKit the decision is settled here; each case above has used, ignored or
  // downloaded it.
  return TRUE;
}

// Keeps the page's stored data and cache in folders named by the app id under the user's data and
// cache directories. The caller owns the returned context.
WebKitWebContext* create_web_context() {
  const std::string app_id(kAppId);
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), app_id.c_str(), nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), app_id.c_str(), nullptr);
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  // WebKit's leanest cache model, which trades caching for memory.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

WebKitSettings* create_settings(const RenderPolicy& render_policy) {
  WebKitSettings* settings = webkit_settings_new();
  apply_render_policy(render_policy, settings);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
#ifdef QUARROW_DEVELOPER_TOOLS
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  return settings;
}

#ifdef QUARROW_AUTOMATION
// Gives the driver the view already in the window instead of a new one.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer web_view) {
  return WEBKIT_WEB_VIEW(web_view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer web_view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Quarrow");
  webkit_application_info_set_version(info, kVersionMajor, kVersionMinor, kVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), web_view);
}
#endif

// The page's process ended unasked: the page is loaded again in a new one, unless it keeps ending.
struct PageRecovery {
  PageReloadBudget budget;
  bool gave_up = false;
};

// Reloads the page while the budget allows it, otherwise closes the window. An end requested
// through the API is no crash and is ignored.
void on_web_process_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason, gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto& recovery = *static_cast<std::shared_ptr<PageRecovery>*>(data);
  const char* how = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "was ended for its memory" : "crashed";
  if (recovery->budget.allows_reload_after_end_at(PageReloadBudget::Clock::now())) {
    g_printerr("The page's process %s; loading the page again.\n", how);
    webkit_web_view_load_uri(web_view, std::string(kAppStartUri).c_str());
    return;
  }
  g_printerr("The page's process %s again; closing the window.\n", how);
  // Set before closing, because `run_shell` reads it after the main loop to return a failure
  // instead of a normal exit.
  recovery->gave_up = true;
  gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(web_view))));
}

GtkWidget* create_window() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Quarrow");
  gtk_window_set_role(GTK_WINDOW(window), "main");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
  GdkGeometry minimum{};
  minimum.min_width = kWindowWidth;
  minimum.min_height = kWindowHeight;
  // The mask names the minimum as the only valid part of the geometry; the zeroed maximum and
  // increments are ignored.
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);

  GList* icons = create_window_icons();
  gtk_window_set_icon_list(GTK_WINDOW(window), icons);
  // The window took its own references, so the list and the caller's references go here.
  g_list_free_full(icons, g_object_unref);

  // Per-pixel transparency needs a visual with an alpha channel, chosen before the window is
  // realized. A screen without one keeps the default visual.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
    gtk_widget_set_visual(window, rgba);
  }
  gtk_widget_set_app_paintable(window, TRUE);
  return window;
}

}  // namespace

Result<ShellExit> run_shell(const CommandTable& commands, TaskRunner& runner, EventQueue& events,
                           std::function<Result<void>()> start_again) {
  // The window's WM_CLASS (X11) and app id (Wayland) are the app id, which names the desktop
  // entry and is its StartupWMClass.
  const std::string app_id(kAppId);
  g_set_prgname(app_id.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return failed("cannot open the display");
  // GDK would otherwise derive the class from the program name with its first letter capitalised,
  // which would no longer match the app id.
  gdk_set_program_class(app_id.c_str());
  // Has to come after GTK is initialised, since it inspects the default display, and before the
  // web view exists.
  const RenderPolicy render_policy = choose_render_policy();
  // The same token goes to the router and into the page's script, so both sides of the bridge
  // agree on it.
  std::optional<std::string> token = random_bridge_token();
  if (!token) return failed("no random source for the bridge");

  AssetStore assets(embedded_assets());
  std::shared_ptr<MainThreadMailbox> mailbox = create_main_loop_mailbox();
  auto post = [mailbox](std::function<void()> work) { mailbox->post(std::move(work)); };
  IpcRouter router(*token, PermissionSet(main_window_grants()), commands, runner, post);
  // Attached through `post`, so that events raised on other threads reach the page from the main
  // thread.
  events.attach(post);
  router.add_deferred_operation<contract::EventNext>(
      [&events](const contract::EventNext&, IpcRouter::Reply reply) { events.next(std::move(reply)); });

  WebKitWebContext* context = create_web_context();
  register_app_scheme(context, assets);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string script = bridge_script(*token, BridgeChannel::kReplyingHandler);
  // Injected at document start, so the bridge is there before the page's own scripts run, and in
  // the top frame only, so embedded frames do not receive the token.
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  WebKitSettings* settings = create_settings(render_policy);
  bool automation = false;
#ifdef QUARROW_AUTOMATION
  automation = true;
#endif
  // Context, content manager and automation flag can only be given at construction, hence
  // `g_object_new` with properties.
  GtkWidget* web_view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                                content, "settings", settings, "is-controlled-by-automation",
                                                automation, nullptr));
  g_object_unref(settings);
  GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(web_view), &transparent);
  connect_ipc_handler(content, WEBKIT_WEB_VIEW(web_view), router);
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
#ifdef QUARROW_AUTOMATION
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), web_view);
#endif

  GtkWidget* window = create_window();
  gtk_container_add(GTK_CONTAINER(window), web_view);
  std::unique_ptr<FileChooser> chooser;
#ifdef QUARROW_AUTOMATION
  chooser = scripted_file_chooser_from_environment();
#endif
  if (!chooser) chooser = native_file_chooser(GTK_WINDOW(window));
  // Keeps using `*chooser`, so it is declared after it and destroyed first.
  DesktopRequests desktop_requests(*chooser);
  connect_page_files(context, WEBKIT_WEB_VIEW(web_view), desktop_requests);
  connect_desktop_notifications(context, WEBKIT_WEB_VIEW(web_view), GTK_WINDOW(window));
  WindowOperations operations(GTK_WINDOW(window), web_view);
  operations.register_with(router);
  add_restart_operation(router, runner, post, std::move(start_again),
                        [window] { gtk_window_close(GTK_WINDOW(window)); });
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), mailbox.get());
  // The web view asks to be closed when a WebDriver session ends or the page calls window.close().
  g_signal_connect_swapped(web_view, "close", G_CALLBACK(gtk_widget_destroy), window);
  // Shared with the handler, which the web view may outlive this function with.
  auto recovery = std::make_shared<PageRecovery>();
  // The handler's heap copy of the shared pointer is deleted when the signal connection goes away.
  g_signal_connect_data(web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                        new std::shared_ptr<PageRecovery>(recovery),
                        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<PageRecovery>*>(data); },
                        GConnectFlags{});

  // Loading starts only after every handler is connected, so none of the page's first requests or
  // messages is missed.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), std::string(kAppStartUri).c_str());
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(web_view);
  gtk_main();

  // Commands may still be running when the window closes; they get up to `kExitGrace` to finish.
  bool settled = runner.wait_until_idle(kExitGrace);
  mailbox->deliver();  // drops the replies that came too late, here on the main thread
  g_object_unref(content);
  g_object_unref(context);
  // Checked first: unfinished commands are reported even if the page also kept crashing.
  if (!settled) return ShellExit::kCommandsStillRunning;
  if (recovery->gave_up) return failed("the page's process kept crashing");
  return ShellExit::kSettled;
}

}  // namespace quarrow
