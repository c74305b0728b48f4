// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-overs per second between a worker and the main thread: served by the
// main thread's event loop, and served inside WaitFor.
//
//   vignettory-handover [COUNT] [--busy N]
//
// With --busy, measures three times alone and three times beside N
// CPU-bound processes, alternating, and starts each line with "busy=0 " or
// "busy=N ".

#include <QObject>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <QCoreApplication>
#include <QTimer>

#include "bench/busy_processes.h"
#include "platform/thread.h"
#include "tests/support/numbers.h"

namespace {

using Clock = std::chrono::steady_clock;

// The synchronized step only increments a counter, so the measured rate reflects the hand-over
// itself rather than any work done in it.
class EmptySteps : public vignettory::TThread {
public:
    explicit EmptySteps(long count) : count_(count) {}
    long served() const { return served_; }

private:
    void Execute() override {
        for (long i = 0; i < count_; ++i) Synchronize([this] { ++served_; });
    }

    long count_;
    long served_ = 0;  // main thread only
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The worker runs while app.exec() turns the loop. Nothing but the poll timer ends that loop, so
// the timer has to be started before exec().
double rate_in_event_loop(QCoreApplication& app, long count) {
    EmptySteps worker(count);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The clock runs until the first tick that sees the worker finished, so up to about a
        // millisecond of idle time is counted; a small COUNT feels this most.
        if (worker.Finished()) app.quit();
    });
    poll.start(1);
    const Clock::time_point start = Clock::now();
    worker.Resume();
    app.exec();
    // Taken before WaitFor, so that the final wait stays out of the rate.
    const double seconds = seconds_since(start);
    worker.WaitFor();
    return static_cast<double>(worker.served()) / seconds;
}

// No event loop turns here: the main thread goes straight into WaitFor, and the steps are served
// from there.
double rate_in_wait_for(long count) {
    EmptySteps worker(count);
    const Clock::time_point start = Clock::now();
    worker.Resume();
    worker.WaitFor();
    return static_cast<double>(worker.served()) / seconds_since(start);
}

void measure(QCoreApplication& app, long count) {
    const double in_loop = rate_in_event_loop(app, count);
    const double in_wait = rate_in_wait_for(count);
    std::printf("handovers=%ld event_loop_per_s=%.0f wait_for_per_s=%.0f\n", count, in_loop, in_wait);
    // Also pushes out the "busy=" prefix main printed, leaving the buffer empty before the next
    // BusyProcesses is made.
    std::fflush(stdout);
}

constexpr int kRounds = 3;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long count = 100000;
    int busy = 0;
    try {
        for (int i = 1; i < argc; ++i) {
            // A trailing --busy without a value falls through and is parsed as COUNT. With several
            // counts, the last one wins.
            if (std::strcmp(argv[i], "--busy") == 0 && i + 1 < argc)
                busy = vignettory::test::number_argument<int>("--busy", argv[++i]);
            else
                count = vignettory::test::number_argument<long>("COUNT", argv[i]);
        }
    } catch (const std::invalid_argument& refused) {
        std::fprintf(stderr, "vignettory-handover: %s\nusage: vignettory-handover [COUNT] [--busy N]\n",
                     refused.what());
        return 2;
    }
    // An explicit "--busy 0" also lands here: one measurement, no prefix.
    if (busy <= 0) {
        measure(app, count);
        return 0;
    }
    for (int round = 0; round < kRounds; ++round) {
        // With --busy 2 the order is 0, 2, 0, 2, 0, 2, so slow drift of the machine touches both
        // settings alike.
        for (const int processes : {0, busy}) {
            const vignettory::bench::BusyProcesses beside(processes);
            std::printf("busy=%d ", beside.count());
            measure(app, count);
        }
    }
    return 0;
}
