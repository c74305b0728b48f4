#pragma once
// Where the calling thread runs.

namespace vignettory {

// Moves the calling thread off core `cpu` to another of the cores it may run
// on, and gives it back the set of cores it may run on, so the scheduler
// remains free to place it later. Only a thread that may run on exactly the
// cores the process may run on is moved: a set of its own was chosen by
// someone and is left alone. Does nothing either when the thread is not on
// `cpu`, or when `cpu` is the only core it may run on. A placement hint: when
// the kernel refuses the move, the thread stays where it is, and the thread
// never ends up with fewer cores than the process may use.
void leave_cpu(int cpu);

}  // namespace vignettory
