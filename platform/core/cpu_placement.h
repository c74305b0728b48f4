#pragma once
// Where the calling thread runs.

namespace vignettory {

// Moves the calling thread off core `cpu` to another of the cores it may run
// on, and leaves the set of cores it may run on as it was, so the scheduler
// remains free to place it later. Does nothing when the thread is not on
// `cpu`, or when `cpu` is the only core it may run on. A placement hint: when
// the kernel refuses the move, the thread stays where it is; in the rarer
// case that it refuses to give the set back (the cores allowed changed
// meanwhile), the thread keeps the set without `cpu`.
void leave_cpu(int cpu);

}  // namespace vignettory
