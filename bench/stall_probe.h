// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How long the main thread went without serving its events. A thread of its
// own posts a ping to the main thread every few milliseconds, stamped with
// when it was sent; only the main thread's event loop can answer it, so the
// longest wait of a ping for its answer is the longest time the window did
// not react (to within one interval). A wait inside WaitFor counts as well:
// the window serves nothing but the worker's hand-overs there.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace vignettory::bench {

class StallProbe {
public:
    // Made and read on the main thread.
    explicit StallProbe(std::chrono::milliseconds interval = std::chrono::milliseconds(5))
        : pinger_([this, interval] { ping_until_stopped(interval); }) {}
    ~StallProbe() {
        stop_ = true;
        pinger_.join();
        // Pings still queued go with the receiver.
    }
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    // Answers the pings sent so far, then gives the longest wait in seconds.
    double longest_stall_s() {
        QCoreApplication::processEvents();
        return longest_.count();
    }

    // Answers the pings sent so far and forgets their waits: from now on
    // longest_stall_s covers what follows alone.
    void restart() {
        QCoreApplication::processEvents();
        longest_ = std::chrono::duration<double>(0);
    }

private:
    using Clock = std::chrono::steady_clock;

    void ping_until_stopped(std::chrono::milliseconds interval) {
        while (!stop_) {
            const Clock::time_point sent = Clock::now();
            QMetaObject::invokeMethod(
                &receiver_,
                [this, sent] {
                    longest_ = std::max(longest_, std::chrono::duration<double>(Clock::now() - sent));
                },
                Qt::QueuedConnection);
            std::this_thread::sleep_for(interval);
        }
    }

    QObject receiver_;  // lives on the main thread, so its pings run there
    std::chrono::duration<double> longest_{0};  // main thread only
    std::atomic<bool> stop_{false};
    std::thread pinger_;  // last: it starts once the rest is in place
};

}  // namespace vignettory::bench
