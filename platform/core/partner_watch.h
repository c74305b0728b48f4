// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How one thread waits for another's answer: it watches for a little while,
// then sleeps.
//
// A thread that blocks costs a wake-up on another core when its partner
// answers, and a core that has gone to sleep, or one that other programs
// keep busy, may take tens of microseconds to answer. A burst of hand-overs
// (one per directory entry) comes much faster than that, so each side first
// looks for its partner's answer for a little while before it sleeps. Beside
// busy programs the partner's core is often taken for a moment; a fifth of a
// millisecond bridges most of those moments (docs/handover-measurements.md),
// and after a burst's last hand-over it is all that is spent. On a core it
// shares with its partner, watching would only delay the answer.

#include <atomic>
#include <chrono>

#include <sched.h>

#include "platform/core/cpu_placement.h"

namespace vignettory {

using WatchClock = std::chrono::steady_clock;

inline constexpr WatchClock::duration kAnswerWatch = std::chrono::microseconds(200);

// Tells the core that this thread only waits, so that a sibling thread of
// the core runs faster meanwhile.
inline void relax_cpu() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Whether `ready` became true within `budget`. Gives up early when the
// partner last ran on this core (`partner_cpu`): it cannot answer while
// this thread watches.
template <class Ready>
bool watch_for(Ready ready, WatchClock::duration budget, const std::atomic<int>& partner_cpu) {
    const WatchClock::time_point deadline = WatchClock::now() + budget;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            relax_cpu();
        }
        if (WatchClock::now() >= deadline || partner_cpu.load() == sched_getcpu()) return ready();
    }
}

// Watches for `ready` like watch_for; when it did not come, leaves the
// partner's core before the caller goes to sleep. Two threads that share a
// core pay two context switches for every hand-over, and the scheduler,
// which tends to wake a thread on its waker's core, keeps them together
// once they meet. Only the side that may be moved calls this. Returns
// whether `ready` came while watching.
template <class Ready>
bool watch_then_leave_partner(Ready ready, const std::atomic<int>& partner_cpu) {
    if (watch_for(ready, kAnswerWatch, partner_cpu)) return true;
    leave_cpu(partner_cpu.load());
    return false;
}

}  // namespace vignettory
