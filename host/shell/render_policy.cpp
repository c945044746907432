/*
 * Asks EGL which device stands behind the X11 display and, for a software one, records the choice
 * of CPU painting in an environment variable.
 */
#include "shell/render_policy.h"

#include <epoxy/egl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstring>

namespace quarrow {
namespace {

constexpr char kCpuPaintingVariable[] = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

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

void prefer_cpu_painting_on_software_gl() {
  // A variable set to any value, even an empty one, counts as a choice already made.
  if (g_getenv(kCpuPaintingVariable) != nullptr) return;
  if (software_gl_renderer()) g_setenv(kCpuPaintingVariable, "1", TRUE);
}

}  // namespace quarrow
