// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CPU-bound processes that run beside a measurement, as a compiler or a
// photo export would while someone browses.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace vignettory::bench {

class BusyProcesses {
public:
    explicit BusyProcesses(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive an interrupted benchmark
                spin_forever();
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyProcesses() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

    int count() const { return static_cast<int>(pids_.size()); }

private:
    // The child of a fork touches nothing its parent's threads may have
    // held: it only counts.
    [[noreturn]] static void spin_forever() {
        volatile unsigned long counter = 0;
        for (;;) counter = counter + 1;
    }

    std::vector<pid_t> pids_;
};

}  // namespace vignettory::bench
