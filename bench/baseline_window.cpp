// The smallest WebKitGTK window the app's figures are compared with: one web view showing one short
// page whose script posts one message to one script message handler. It prints the CLOCK_MONOTONIC
// time at which that message reaches the handler, in the cold start probe's format, followed by the
// time since the page's navigation started.
// `--acceleration software-off` turns acceleration off when the display's GL renderer is a software
// one (llvmpipe, softpipe) and leaves the default otherwise; the check counts in the figures.
// Usage: quarrow_baseline_window [--acceleration default|never|always|software-off]
//                                [--cache-model document-viewer|document-browser|web-browser]
//                                [--size WIDTHxHEIGHT]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/render_policy.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kHandlerName = "baseline";

// The message carries the time since the navigation started, as the app's cold start probe reports it.
constexpr const char* kPage = R"html(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Baseline</title></head>
<body><p>Baseline window</p>
<script>window.webkit.messageHandlers.baseline.postMessage(JSON.stringify({ renderedMs: performance.now() }));</script>
</body></html>)html";

struct Options {
  std::optional<WebKitHardwareAccelerationPolicy> acceleration;
  bool acceleration_off_for_software_gl = false;
  WebKitCacheModel cache_model = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
  int width = 390;
  int height = 330;
};

std::optional<WebKitHardwareAccelerationPolicy> parse_acceleration(std::string_view text, bool& ok) {
  ok = true;
  if (text == "default") return std::nullopt;
  if (text == "never") return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  if (text == "always") return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  ok = false;
  return std::nullopt;
}

bool parse_cache_model(std::string_view text, WebKitCacheModel& model) {
  if (text == "document-viewer") model = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
  else if (text == "document-browser") model = WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
  else if (text == "web-browser") model = WEBKIT_CACHE_MODEL_WEB_BROWSER;
  else return false;
  return true;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view name = argv[i];
    std::string_view value = argv[i + 1];
    bool ok = false;
    if (name == "--acceleration" && value == "software-off") options.acceleration_off_for_software_gl = ok = true;
    else if (name == "--acceleration") options.acceleration = parse_acceleration(value, ok);
    else if (name == "--cache-model") ok = parse_cache_model(value, options.cache_model);
    else if (name == "--size") ok = std::sscanf(argv[i + 1], "%dx%d", &options.width, &options.height) == 2;
    if (!ok) return std::nullopt;
  }
  if (argc % 2 == 0) return std::nullopt;
  return options;
}

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void write_line(const std::string& line) {
  if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  static bool seen = false;
  if (seen) return;
  seen = true;
  long long received = monotonic_ns();
  gchar* timings = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  write_line("first-call-monotonic-ns " + std::to_string(received) + "\n");
  write_line("page-timings-monotonic-ns " + std::to_string(received) + " " + timings + "\n");
  g_free(timings);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = parse_options(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: %s [--acceleration default|never|always|software-off] "
                 "[--cache-model document-viewer|document-browser|web-browser] [--size WIDTHxHEIGHT]\n",
                 argv[0]);
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_cache_model(context, options->cache_model);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, kHandlerName);
  std::string signal = std::string("script-message-received::") + kHandlerName;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WebKitSettings* settings = webkit_settings_new();
  if (options->acceleration_off_for_software_gl && quarrow::software_gl_renderer()) {
    options->acceleration = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  }
  if (options->acceleration) webkit_settings_set_hardware_acceleration_policy(settings, *options->acceleration);
  GtkWidget* web_view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                                content, "settings", settings, nullptr));
  g_object_unref(settings);

  gtk_window_set_title(GTK_WINDOW(window), "Baseline");
  gtk_window_set_default_size(GTK_WINDOW(window), options->width, options->height);
  gtk_container_add(GTK_CONTAINER(window), web_view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_html(WEBKIT_WEB_VIEW(web_view), kPage, nullptr);
  gtk_widget_show_all(window);
  gtk_main();

  g_object_unref(content);
  g_object_unref(context);
  return 0;
}
