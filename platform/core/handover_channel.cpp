// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/handover_channel.h"

#include <chrono>
#include <new>
#include <utility>

#include <sched.h>

#include "platform/core/partner_watch.h"

namespace vignettory {

namespace {

// The longest run of steps the main thread serves in one go before its
// event loop gets a turn for painting and input.
constexpr auto kLongestServingRun = std::chrono::milliseconds(10);

}  // namespace

HandoverChannel::HandoverChannel(MainThreadLink main_thread) : main_thread_(std::move(main_thread)) {}

void HandoverChannel::hand_over(HandoverStep step) {
    // Looked at first: a worker left behind asks nothing of the main thread's
    // world, not even which thread is the main one.
    if (abandoned_) throw HandoverAbandoned();
    if (main_thread_.is_current()) {
        step.run(step.callable);
        return;
    }
    if (std::exception_ptr failure = request(step)) std::rethrow_exception(failure);
}

std::exception_ptr HandoverChannel::request(HandoverStep step) {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        if (abandoned_) return std::make_exception_ptr(HandoverAbandoned());
        pending_ = step;
        worker_cpu_ = sched_getcpu();
        step_done_ = false;
        has_pending_ = true;  // last: a watching main thread may take the step at once
        wake = !wakeup_in_flight_;
        wakeup_in_flight_ = true;
    }
    main_wakeup_.notify_one();  // serve_until_finished, if that is where the main thread is
    if (wake) wake_or_withdraw();
    // The outcome is written before step_done_ is set, and nothing writes it
    // again until the next step is pending, so a worker that saw the step
    // done reads it without the mutex. Taking the mutex there would meet the
    // main thread still inside it, just after setting the flag: a futex call
    // on both sides for nearly every hand-over.
    if (!watch_then_leave_partner([this] { return step_done_.load(); }, main_cpu_)) {
        std::unique_lock lock(mutex_);
        worker_wakeup_.wait(lock, [this] { return step_done_.load(); });
    }
    return std::exchange(step_failure_, nullptr);
}

// A step left behind when the wake-up fails would point into the unwound
// frame of its hand_over, so it is taken back, unless serve_until_finished
// has taken it already; then it is waited for as usual.
void HandoverChannel::wake_or_withdraw() {
    try {
        main_thread_.wake(shared_from_this());
    } catch (...) {
        const std::lock_guard lock(mutex_);
        wakeup_in_flight_ = false;
        // Taken back only if serve_until_finished has not claimed it.
        if (!take_pending()) return;
        throw;
    }
}

void HandoverChannel::serve_from_event() {
    for (;;) {
        serve_run();
        {
            const std::lock_guard lock(mutex_);
            if (!has_pending_) {
                wakeup_in_flight_ = false;
                return;
            }
        }
        // The run was long: let the event loop paint and take input, and
        // come back for the waiting request.
        try {
            main_thread_.wake(shared_from_this());
            return;
        } catch (const std::bad_alloc&) {
            // No wake-up can carry the request: serve it now rather than
            // leave the worker waiting for nobody.
        }
    }
}

void HandoverChannel::serve_until_finished() {
    while (!serve_until_finished_for(std::chrono::hours(1))) {
    }
}

bool HandoverChannel::serve_until_finished_for(std::chrono::steady_clock::duration bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const auto step_or_end = [this] { return has_pending_ || finished_; };
    for (;;) {
        watch_for(step_or_end, kAnswerWatch, worker_cpu_);
        {
            std::unique_lock lock(mutex_);
            if (!main_wakeup_.wait_until(lock, deadline, step_or_end)) return false;
            if (!has_pending_) return true;
        }
        serve_pending();
    }
}

bool HandoverChannel::abandon() {
    {
        const std::lock_guard lock(mutex_);
        if (finished_) return false;
        abandoned_ = true;
        if (!take_pending()) return true;
        // The worker waits in a hand-over: it learns it is left behind there.
        step_failure_ = std::make_exception_ptr(HandoverAbandoned());
        step_done_ = true;
    }
    worker_wakeup_.notify_one();
    return true;
}

void HandoverChannel::wait_until_launched() {
    std::unique_lock lock(mutex_);
    worker_wakeup_.wait(lock, [this] { return launched_; });
}

void HandoverChannel::mark_launched() {
    {
        const std::lock_guard lock(mutex_);
        launched_ = true;
    }
    worker_wakeup_.notify_all();
}

bool HandoverChannel::mark_finished() {
    bool abandoned = false;
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        abandoned = abandoned_;
    }
    main_wakeup_.notify_all();
    return abandoned;
}

void HandoverChannel::serve_run() {
    const WatchClock::time_point run_end = WatchClock::now() + kLongestServingRun;
    while (serve_pending()) {
        if (WatchClock::now() >= run_end) return;
        if (!watch_for([this] { return has_pending_.load(); }, kAnswerWatch, worker_cpu_)) return;
    }
}

// Claims the pending step for whoever clears the flag first: the main thread
// to serve it, or the worker or abandon() to take it back. pending_ was
// written before the flag was set, and is not written again until the step
// is done.
bool HandoverChannel::take_pending() {
    bool expected = true;
    return has_pending_.compare_exchange_strong(expected, false);
}

// Whether there was a step to serve. The step is claimed without the mutex:
// the main thread watching for it sees the flag while the worker may still
// hold the mutex it set it under.
bool HandoverChannel::serve_pending() {
    if (!take_pending()) return false;
    const HandoverStep step = pending_;
    main_cpu_ = sched_getcpu();
    std::exception_ptr failure;
    try {
        step.run(step.callable);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        step_failure_ = std::move(failure);
        step_done_ = true;
    }
    worker_wakeup_.notify_one();
    return true;
}

}  // namespace vignettory
