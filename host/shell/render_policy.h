#pragma once

namespace quarrow {

// Whether the display's only GL is Mesa's software renderer (llvmpipe, softpipe), asked through
// EGL without creating a GL context. A display that cannot tell counts as hardware.
bool software_gl_renderer();

// Where the only GL is Mesa's software renderer, has the web view paint with the CPU, which looks
// the same (filters and backdrop filters included) and costs less than GL emulated on the CPU.
// Leaves a real GPU, and a choice made in the environment, alone. Call before the web view exists.
void prefer_cpu_painting_on_software_gl();

}  // namespace quarrow
