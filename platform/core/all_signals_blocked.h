// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Signals go to the threads that can act on them: one stuck in the kernel
// would hold a SIGTERM meant to close the windows for as long as it is stuck.
// A new thread starts with its creator's mask, so whoever starts a thread
// that may get stuck on a medium blocks every signal around the start.

#include <csignal>
#include <pthread.h>

namespace vignettory {

class AllSignalsBlocked {
public:
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous_);
    }
    ~AllSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

}  // namespace vignettory
