#pragma once

// Tells ThreadSanitizer about a hand-over it cannot see: data passed from one thread to another
// through a library that is not built for it (GLib's main context locks with futexes of its own).
// The posting thread releases the address once it has written the data, the receiving thread
// acquires it before reading. Nothing in other builds.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace quarrow {

inline void handed_over_from_another_thread([[maybe_unused]] void* address) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(address);
#endif
}

inline void hand_over_to_another_thread([[maybe_unused]] void* address) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(address);
#endif
}

}  // namespace quarrow
