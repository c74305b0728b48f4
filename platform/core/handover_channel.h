// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a worker thread leaves a step for the main thread and waits for its
// outcome. The main thread serves steps when it is woken for them (from its
// event loop), and inside a wait for the worker's end. The channel knows the
// main thread only through MainThreadLink, so it needs no window system.
//
// The channel is shared with the wake-ups sent to the main thread, so that
// one arriving after its step was served elsewhere (inside the wait), or
// after the worker's owner is gone, finds nothing to do and does no harm.
// The mutex guards the fields only; no step ever runs under it. The step and
// its outcome pass between the two sides through the flags that say they
// are there (has_pending_, step_done_), so that a side that watched for a
// flag takes what it says without the mutex, which its partner may still
// hold.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace vignettory {

// One step to run on the main thread. The worker blocks until it has run,
// so a plain pointer to the callable is enough: nothing is copied or
// allocated per hand-over.
struct HandoverStep {
    void (*run)(void* callable);
    void* callable;
};

// The step that calls `callable()`. The callable lives in the frame of the
// worker that hands it over, which blocks until the step has run.
template <class Callable>
HandoverStep step_calling(Callable& callable) {
    return HandoverStep{[](void* target) { (*static_cast<Callable*>(target))(); },
                        const_cast<void*>(static_cast<const void*>(&callable))};
}

class HandoverChannel;

// What a hand-over raises in a worker that its owner left behind: its steps
// never run again.
struct HandoverAbandoned : std::exception {
    const char* what() const noexcept override { return "the worker was left behind"; }
};

struct MainThreadLink {
    // Whether the calling thread is the main thread.
    std::function<bool()> is_current;
    // Asks the main thread to call serve_from_event on the channel soon.
    // Throws when it cannot; std::bad_alloc when it lacks the memory.
    std::function<void(std::shared_ptr<HandoverChannel>)> wake;
};

class HandoverChannel : public std::enable_shared_from_this<HandoverChannel> {
public:
    explicit HandoverChannel(MainThreadLink main_thread);
    HandoverChannel(const HandoverChannel&) = delete;
    HandoverChannel& operator=(const HandoverChannel&) = delete;

    // Runs `step` on the main thread and returns when it has run there; a
    // failure the step raises is raised again here. On the main thread it
    // just runs the step.
    void hand_over(HandoverStep step);

    // Main thread, woken by the link. Serves the pending step and the
    // requests that follow it closely; while it does, the worker sends no
    // further wake-ups.
    void serve_from_event();

    // Main thread: serves steps until mark_finished, and nothing else.
    void serve_until_finished();
    // The same for at most `bound`; returns whether the worker finished.
    bool serve_until_finished_for(std::chrono::steady_clock::duration bound);

    // Main thread, when it stops waiting for a worker that has not finished:
    // from now on every hand-over raises HandoverAbandoned without running
    // its step, a pending one too. Returns false, and changes nothing, when
    // the worker finished meanwhile.
    bool abandon();
    bool abandoned() const { return abandoned_; }

    // Worker side, first thing on its thread: waits for mark_launched, so
    // that the thread that started it is done with an object the worker
    // may delete.
    void wait_until_launched();
    void mark_launched();
    // Worker side, as its body ends. Returns whether the worker was
    // abandoned; then nobody owns it any more.
    bool mark_finished();
    bool finished() const { return finished_; }

private:
    // Worker side: hands `step` over and blocks until it has run. Returns
    // the failure it raised, or null.
    std::exception_ptr request(HandoverStep step);
    void wake_or_withdraw();
    void serve_run();
    bool serve_pending();
    bool take_pending();

    const MainThreadLink main_thread_;
    std::mutex mutex_;
    std::condition_variable main_wakeup_;    // a step is pending, or the body ended
    std::condition_variable worker_wakeup_;  // the step has run, or the launch is done
    // Written under the mutex; read without it to watch, and by finished().
    // pending_ is read by whoever claims has_pending_, step_failure_ by the
    // worker once step_done_ is set.
    HandoverStep pending_{};
    std::atomic<bool> has_pending_{false};
    std::atomic<bool> step_done_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> abandoned_{false};
    // Where each side last ran, so that the other does not watch on its
    // core, and the worker does not sleep on the main thread's.
    std::atomic<int> main_cpu_{-1};
    std::atomic<int> worker_cpu_{-1};
    std::exception_ptr step_failure_;
    bool wakeup_in_flight_ = false;  // a wake-up sent will look at pending_
    bool launched_ = false;
};

}  // namespace vignettory
