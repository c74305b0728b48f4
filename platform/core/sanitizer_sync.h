// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells ThreadSanitizer about an ordering between two threads that it cannot
// see, because the synchronisation lies in a library built without it (Qt's
// posted-event queue is guarded by Qt's own futex-based mutex). Everything
// the releasing thread wrote before release(address) is then ordered before
// whatever the acquiring thread does after acquire(address). Without the
// sanitizer both are empty.

#if defined(__SANITIZE_THREAD__)
#define VIGNETTORY_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VIGNETTORY_TSAN 1
#endif
#endif

#if defined(VIGNETTORY_TSAN)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace vignettory::sanitizer {

#if defined(VIGNETTORY_TSAN)
inline void release(void* address) { __tsan_release(address); }
inline void acquire(void* address) { __tsan_acquire(address); }
#else
inline void release(void*) {}
inline void acquire(void*) {}
#endif

}  // namespace vignettory::sanitizer
