#include "shell/render_policy.h"

#include <epoxy/egl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstring>

namespace quarrow {
namespace {

constexpr char kCpuPaintingVariable[] = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
// Otherwise canvases are drawn with Skia's GL backend even when pages are painted with the CPU:
// on emulated GL each canvas's textures and the backend's resource cache sit in the web process's
// memory, and that cache is touched from the page's thread and the compositor's.
constexpr char kAcceleratedCanvasFeature[] = "CanvasUsesAcceleratedDrawing";

}  // namespace

bool software_gl_renderer() {
  GdkDisplay* gdk_display = gdk_display_get_default();
  // GDK must have opened its default display before this; with none, or with one that is not X11,
  // the answer is false.
  if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) return false;
  EGLDisplay display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(GDK_DISPLAY_XDISPLAY(gdk_display)));
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
  EGLAttrib device = 0;
  if (!epoxy_has_egl_extension(display, "EGL_EXT_device_query") ||
      !eglQueryDisplayAttribEXT(display, EGL_DEVICE_EXT, &device)) {
    return false;
  }
  const char* extensions = eglQueryDeviceStringEXT(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS);
  return extensions != nullptr && std::strstr(extensions, "EGL_MESA_device_software") != nullptr;
}

RenderPolicy choose_render_policy() {
  if (g_getenv(kCpuPaintingVariable) != nullptr || !software_gl_renderer()) return {};
  g_setenv(kCpuPaintingVariable, "1", TRUE);
  return {.canvases_on_cpu = true};
}

void apply_render_policy(const RenderPolicy& policy, WebKitSettings* settings) {
  if (!policy.canvases_on_cpu) return;
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), kAcceleratedCanvasFeature) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace quarrow
