// Cold start probe: linked into a copy of the app (see CMakeLists.txt) with
//   -Wl,--wrap=webkit_user_content_manager_add_script -Wl,--wrap=jsc_value_is_string
// so that the host's own code is unchanged. It adds one page script that makes a bridge call as
// soon as the interface has rendered (in case the page makes none of its own by then), and prints
// the CLOCK_MONOTONIC time at which the page's first message, whichever it is, reaches the host's
// message handler, where jsc_value_is_string is the handler's first call.

#include <webkit2/webkit2.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr const char* kFirstCallScript = R"js((() => {
  const rendered = () => document.getElementById('root')?.firstElementChild != null;
  const observer = new MutationObserver(() => {
    if (!rendered()) return;
    observer.disconnect();
    window.quarrowHost.invoke('app:version');
  });
  observer.observe(document, { childList: true, subtree: true });
})();)js";

bool first_call_script_added = false;
bool first_call_seen = false;

void report_first_call() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[64];
  int length = std::snprintf(line, sizeof line, "first-call-monotonic-ns %lld\n",
                             static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
  if (write(STDOUT_FILENO, line, static_cast<size_t>(length)) != length) _exit(1);
}

}  // namespace

extern "C" {

void __real_webkit_user_content_manager_add_script(WebKitUserContentManager* manager, WebKitUserScript* script);
gboolean __real_jsc_value_is_string(JSCValue* value);

// The bridge script is added first; the probe's script runs after it at document start.
void __wrap_webkit_user_content_manager_add_script(WebKitUserContentManager* manager, WebKitUserScript* script) {
  __real_webkit_user_content_manager_add_script(manager, script);
  if (first_call_script_added) return;
  first_call_script_added = true;
  WebKitUserScript* probe = webkit_user_script_new(kFirstCallScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  __real_webkit_user_content_manager_add_script(manager, probe);
  webkit_user_script_unref(probe);
}

gboolean __wrap_jsc_value_is_string(JSCValue* value) {
  if (!first_call_seen) {
    first_call_seen = true;
    report_first_call();
  }
  return __real_jsc_value_is_string(value);
}

}  // extern "C"
