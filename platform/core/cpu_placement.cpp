#include "platform/core/cpu_placement.h"

#include <sched.h>

namespace vignettory {

void leave_cpu(int cpu) {
    if (cpu < 0 || cpu >= CPU_SETSIZE || sched_getcpu() != cpu) return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return;
    cpu_set_t others = allowed;
    CPU_CLR(cpu, &others);
    // Leaving the allowed set moves the thread before the call returns; the
    // whole set given back at once lets it stay on its new core until the
    // scheduler has a reason to move it.
    if (sched_setaffinity(0, sizeof others, &others) != 0) return;
    sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace vignettory
