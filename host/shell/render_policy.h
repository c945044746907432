#pragma once

#include <webkit2/webkit2.h>

namespace quarrow {

// Whether the display's only GL is Mesa's software renderer (llvmpipe, softpipe), asked through
// EGL without creating a GL context. A display that cannot tell counts as hardware.
bool software_gl_renderer();

// How the web view draws where the only GL is Mesa's software renderer: pages painted and canvases
// drawn with the CPU, which looks the same (filters and backdrop filters included) and costs less
// than GL emulated on the CPU. A real GPU is left alone, and so is a choice of painting made in the
// environment. Choose before the web view exists: it reads the painting from the environment.
struct RenderPolicy {
  bool canvases_on_cpu = false;
};
RenderPolicy choose_render_policy();

// Applies the parts of `policy` that live in the web view's settings.
void apply_render_policy(const RenderPolicy& policy, WebKitSettings* settings);

}  // namespace quarrow
