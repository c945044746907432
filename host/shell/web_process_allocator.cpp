#include "shell/web_process_allocator.h"

#include <glib.h>

namespace quarrow {
namespace {

// glibc's M_MMAP_THRESHOLD, read from the environment when a process starts. The value is glibc's
// default; setting it at all stops glibc from raising it.
constexpr char kMmapThresholdVariable[] = "MALLOC_MMAP_THRESHOLD_";
constexpr char kMmapThresholdBytes[] = "131072";

}  // namespace

void keep_large_blocks_out_of_web_process_heaps() {
  // The web process paints in tiles of about a megabyte. Each mapped block freed raises glibc's
  // threshold to its size, after which tiles come from the heaps, which keep the space they free:
  // about 30 MB more signed in.
  g_setenv(kMmapThresholdVariable, kMmapThresholdBytes, FALSE);
}

}  // namespace quarrow
