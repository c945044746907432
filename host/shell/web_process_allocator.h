#pragma once

namespace quarrow {

// Has the web view's processes, which start later with this process's environment, serve every
// block of 128 KiB or more from a mapping of its own, returned whole when freed. Leaves a choice
// made in the environment alone. Call before the web view exists.
void keep_large_blocks_out_of_web_process_heaps();

}  // namespace quarrow
