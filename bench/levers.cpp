// Start-up settings for the benchmark's builds of the app, taken from the environment so that one
// build measures each of them with the host's own code unchanged. Linked with
//   -Wl,--wrap=webkit_settings_new -Wl,--wrap=webkit_web_context_set_cache_model
//   QUARROW_BENCH_ACCELERATION  never | always: the web view's hardware acceleration policy
//   QUARROW_BENCH_CACHE_MODEL   document-viewer | document-browser | web-browser: the web context's
//                               cache model, in place of the one the host sets
// Unset, the build behaves as the app.

#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void refuse(const char* name, const char* value) {
  std::fprintf(stderr, "%s: unknown value \"%s\"\n", name, value);
  std::exit(2);
}

}  // namespace

extern "C" {

WebKitSettings* __real_webkit_settings_new();
void __real_webkit_web_context_set_cache_model(WebKitWebContext* context, WebKitCacheModel model);

WebKitSettings* __wrap_webkit_settings_new() {
  WebKitSettings* settings = __real_webkit_settings_new();
  const char* value = std::getenv("QUARROW_BENCH_ACCELERATION");
  if (value == nullptr) return settings;
  std::string_view policy = value;
  if (policy == "never") {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  } else if (policy == "always") {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  } else {
    refuse("QUARROW_BENCH_ACCELERATION", value);
  }
  return settings;
}

void __wrap_webkit_web_context_set_cache_model(WebKitWebContext* context, WebKitCacheModel model) {
  const char* value = std::getenv("QUARROW_BENCH_CACHE_MODEL");
  if (value != nullptr) {
    std::string_view name = value;
    if (name == "document-viewer") model = WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
    else if (name == "document-browser") model = WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
    else if (name == "web-browser") model = WEBKIT_CACHE_MODEL_WEB_BROWSER;
    else refuse("QUARROW_BENCH_CACHE_MODEL", value);
  }
  __real_webkit_web_context_set_cache_model(context, model);
}

}  // extern "C"
