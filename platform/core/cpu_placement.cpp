// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/cpu_placement.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vignettory {
namespace {

bool thread_cores(cpu_set_t& cores) {
    CPU_ZERO(&cores);
    return sched_getaffinity(0, sizeof cores, &cores) == 0;
}

// The cores of the process's main thread, which the process's other threads
// are given when they start and which a user's `taskset -p` changes.
bool process_cores(cpu_set_t& cores) {
    CPU_ZERO(&cores);
    return sched_getaffinity(::getpid(), sizeof cores, &cores) == 0;
}

bool set_thread_cores(const cpu_set_t& cores) {
    return sched_setaffinity(0, sizeof cores, &cores) == 0;
}

// Gives the thread its set back after the move. Should the kernel refuse the
// set (the cores allowed changed meanwhile), the thread takes the process's
// set as it is now, rather than staying without `cpu` for good, which is what
// kernels that remember a thread's last requested set would do.
void restore_thread_cores(const cpu_set_t& cores) {
    if (set_thread_cores(cores)) return;
    cpu_set_t now;
    if (process_cores(now)) set_thread_cores(now);
}

// Whether the thread's set now holds a core that the move took away: then
// someone (a user's `taskset`) gave it a set in the meantime, which stays. A
// set within the move's is still the move's, perhaps narrowed further by a
// change of the cores allowed, and is to be given back.
bool set_by_someone_else(const cpu_set_t& moved_to) {
    cpu_set_t now;
    if (!thread_cores(now)) return false;
    cpu_set_t within;
    CPU_AND(&within, &now, &moved_to);
    return !CPU_EQUAL(&within, &now);
}

}  // namespace

void leave_cpu(int cpu) {
    if (cpu < 0 || cpu >= CPU_SETSIZE || sched_getcpu() != cpu) return;
    cpu_set_t mine;
    cpu_set_t process;
    if (!thread_cores(mine) || !process_cores(process)) return;
    // Safe to take the set away for a moment only when it is the process's:
    // then giving back the process's set undoes nothing that anyone chose for
    // this thread. A set of its own, wider or narrower, may be a user's
    // `taskset` or a tool's placement, and is left exactly as it is.
    if (!CPU_EQUAL(&mine, &process) || CPU_COUNT(&mine) < 2) return;
    cpu_set_t others = mine;
    CPU_CLR(cpu, &others);
    // Leaving the allowed set moves the thread before the call returns; the
    // whole set given back at once lets it stay on its new core until the
    // scheduler has a reason to move it.
    if (!set_thread_cores(others)) return;
    if (set_by_someone_else(others)) return;
    restore_thread_cores(mine);
}

}  // namespace vignettory

namespace vignettory {

int cores_beside_one() {
    cpu_set_t cores;
    if (!thread_cores(cores)) return 1;
    return std::max(1, CPU_COUNT(&cores) - 1);
}

void run_below_main_thread() {
    // On Linux a nice value belongs to the thread that the id names.
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (now == -1 && errno != 0) return;
    ::setpriority(PRIO_PROCESS, thread, std::min(now + kDecoderNiceness, 19));
    errno = 0;
}

}  // namespace vignettory
