// SPDX-License-Identifier: GPL-3.0-or-later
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

namespace vignettory {

// One fewer than the cores the process may run on now, at least one: the
// threads that may work beside the one that hands over to the main thread.
int cores_beside_one();

// How much lower than the main thread's a background decoder's priority is,
// as a nice value added to the thread's own.
inline constexpr int kDecoderNiceness = 10;

// Lowers the calling thread's priority by kDecoderNiceness, so that the
// main thread, which answers the window, comes first whenever both want a
// core. A thread that may not is left as it is.
void run_below_main_thread();

}  // namespace vignettory
