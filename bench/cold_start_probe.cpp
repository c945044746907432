// Cold start probe: linked into a copy of the app (see CMakeLists.txt) with
//   -Wl,--wrap=webkit_user_content_manager_add_script -Wl,--wrap=jsc_value_is_string
// so that the host's own code is unchanged. It adds one page script that makes a bridge call as
// soon as the interface has rendered (in case the page makes none of its own by then), and prints
// the CLOCK_MONOTONIC time at which the page's first message, whichever it is, reaches the host's
// message handler, where jsc_value_is_string is the handler's first call. The same script posts
// the page's own timings to a handler of the probe's, printed as `page-timings <json>`. With
//   -Wl,--wrap=webkit_uri_scheme_request_finish_with_response
// it also prints when the host has handed WebKit each of the page's files, as `asset-served`.

#include <webkit2/webkit2.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kTimingsHandler = "quarrowBenchTimings";

// Times are milliseconds since the page's navigation started (performance.now()).
// The page's script asks for #root first once its imports have run: that call marks the end of
// fetching, parsing and running the libraries.
constexpr const char* kFirstCallScript = R"js((() => {
  let scriptRunMs;
  const getElementById = document.getElementById;
  document.getElementById = function (id) {
    if (id === 'root' && scriptRunMs === undefined) scriptRunMs = performance.now();
    return getElementById.call(this, id);
  };
  let contentLoadedMs;
  document.addEventListener('DOMContentLoaded', () => { contentLoadedMs = performance.now(); });
  const rendered = () => getElementById.call(document, 'root')?.firstElementChild != null;
  const observer = new MutationObserver(() => {
    if (!rendered()) return;
    observer.disconnect();
    const renderedMs = performance.now();
    window.quarrowHost.invoke('app:version');
    const [navigation] = performance.getEntriesByType('navigation');
    window.webkit.messageHandlers.quarrowBenchTimings.postMessage(JSON.stringify({
      renderedMs,
      documentEndMs: navigation?.responseEnd,
      scriptRunMs,
      contentLoadedMs,
    }));
  });
  observer.observe(document, { childList: true, subtree: true });
})();)js";

bool first_call_script_added = false;
bool first_call_seen = false;

void write_line(const std::string& line) {
  if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
}

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void on_timings(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  long long received = monotonic_ns();
  gchar* timings = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  write_line("page-timings-monotonic-ns " + std::to_string(received) + " " + timings + "\n");
  g_free(timings);
}

}  // namespace

extern "C" {

void __real_webkit_user_content_manager_add_script(WebKitUserContentManager* manager, WebKitUserScript* script);
gboolean __real_jsc_value_is_string(JSCValue* value);
void __real_webkit_uri_scheme_request_finish_with_response(WebKitURISchemeRequest* request,
                                                           WebKitURISchemeResponse* response);

void __wrap_webkit_uri_scheme_request_finish_with_response(WebKitURISchemeRequest* request,
                                                           WebKitURISchemeResponse* response) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  __real_webkit_uri_scheme_request_finish_with_response(request, response);
  write_line("asset-served-monotonic-ns " + std::to_string(monotonic_ns()) + " " + path + "\n");
}

// The bridge script is added first; the probe's script runs after it at document start.
void __wrap_webkit_user_content_manager_add_script(WebKitUserContentManager* manager, WebKitUserScript* script) {
  __real_webkit_user_content_manager_add_script(manager, script);
  if (first_call_script_added) return;
  first_call_script_added = true;
  webkit_user_content_manager_register_script_message_handler(manager, kTimingsHandler);
  std::string signal = std::string("script-message-received::") + kTimingsHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_timings), nullptr);
  WebKitUserScript* probe = webkit_user_script_new(kFirstCallScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  __real_webkit_user_content_manager_add_script(manager, probe);
  webkit_user_script_unref(probe);
}

gboolean __wrap_jsc_value_is_string(JSCValue* value) {
  if (!first_call_seen) {
    first_call_seen = true;
    write_line("first-call-monotonic-ns " + std::to_string(monotonic_ns()) + "\n");
  }
  return __real_jsc_value_is_string(value);
}

}  // extern "C"
