#include "platform/thread.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <sched.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "platform/core/cpu_placement.h"

namespace vignettory {

namespace {

bool on_main_thread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

using Clock = std::chrono::steady_clock;

// A thread that blocks costs a wake-up on another core when its partner
// answers, and a core that has gone to sleep, or one that other programs
// keep busy, may take tens of microseconds to answer. A burst of hand-overs
// (one per directory entry) comes much faster than that, so each side first
// looks for its partner's answer for a little while before it sleeps. Beside
// busy programs the partner's core is often taken for a moment; a fifth of a
// millisecond bridges most of those moments (docs/handover-measurements.md),
// and after a burst's last hand-over it is all that is spent. On a core it
// shares with its partner, spinning would only delay the answer.
constexpr auto kAnswerSpin = std::chrono::microseconds(200);
// The longest run of steps the main thread serves in one go before its
// event loop gets a turn for painting and input.
constexpr auto kLongestServingRun = std::chrono::milliseconds(10);

void relax_cpu() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Whether `ready` became true within `budget`. Gives up early when the
// partner last ran on this core: it cannot answer while this thread spins.
template <class Ready>
bool spin_until(Ready ready, Clock::duration budget, const std::atomic<int>& partner_cpu) {
    const Clock::time_point deadline = Clock::now() + budget;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            relax_cpu();
        }
        if (Clock::now() >= deadline || partner_cpu.load() == sched_getcpu()) return ready();
    }
}

}  // namespace

// Where the worker leaves a step for the main thread and waits for its
// outcome. Shared with the events posted to the main thread, so that an
// event arriving after its step was served elsewhere (inside WaitFor), or
// after the thread object is gone, finds nothing to do and does no harm.
//
// The mutex guards the fields only; no step ever runs under it.
class HandoverChannel : public std::enable_shared_from_this<HandoverChannel> {
public:
    using StepRef = TThread::StepRef;

    // Worker side: hands `step` over and blocks until it has run. Returns
    // the failure it raised, or null.
    std::exception_ptr request(StepRef step) {
        bool post_event = false;
        {
            const std::lock_guard lock(mutex_);
            pending_ = step;
            worker_cpu_ = sched_getcpu();
            has_pending_ = true;
            step_done_ = false;
            post_event = !event_in_flight_;
            event_in_flight_ = true;
        }
        main_wakeup_.notify_one();  // WaitFor, if that is where the main thread is
        if (post_event) post_or_withdraw();
        // Two threads that share a core pay two context switches for every
        // hand-over, and the scheduler, which tends to wake a thread on its
        // waker's core, keeps them together once they meet; so the worker
        // leaves the main thread's core before it sleeps.
        if (!spin_until([this] { return step_done_.load(); }, kAnswerSpin, main_cpu_)) leave_cpu(main_cpu_);
        std::unique_lock lock(mutex_);
        worker_wakeup_.wait(lock, [this] { return step_done_.load(); });
        return std::exchange(step_failure_, nullptr);
    }

    // Main thread, in whatever event loop runs. Serves the pending step and
    // the requests that follow it closely; while it does, the worker posts
    // no further events.
    void serve_from_event() {
        for (;;) {
            serve_run();
            {
                const std::lock_guard lock(mutex_);
                if (!has_pending_) {
                    event_in_flight_ = false;
                    return;
                }
            }
            // The run was long: let the event loop paint and take input,
            // and come back for the waiting request.
            try {
                post_serving_event();
                return;
            } catch (const std::bad_alloc&) {
                // No event can carry the request: serve it now rather than
                // leave the worker waiting for nobody.
            }
        }
    }

    // Main thread, inside WaitFor: serves steps until the body has ended.
    void serve_until_finished() {
        const auto step_or_end = [this] { return has_pending_ || finished_; };
        for (;;) {
            spin_until(step_or_end, kAnswerSpin, worker_cpu_);
            {
                std::unique_lock lock(mutex_);
                main_wakeup_.wait(lock, step_or_end);
                if (!has_pending_) return;
            }
            serve_pending();
        }
    }

    // Worker side, first thing on its thread: waits until Resume has
    // finished with the object, which a free-on-end body may delete.
    void wait_until_launched() {
        std::unique_lock lock(mutex_);
        worker_wakeup_.wait(lock, [this] { return launched_; });
    }

    void mark_launched() {
        {
            const std::lock_guard lock(mutex_);
            launched_ = true;
        }
        worker_wakeup_.notify_all();
    }

    void mark_finished() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        main_wakeup_.notify_all();
    }

    bool finished() const { return finished_; }

private:
    // Worker side. A step left behind when posting fails would point into
    // the unwound frame of its Synchronize, so it is taken back, unless
    // WaitFor has taken it already; then it is waited for as usual.
    void post_or_withdraw() {
        try {
            post_serving_event();
        } catch (...) {
            const std::lock_guard lock(mutex_);
            event_in_flight_ = false;
            if (!has_pending_) return;
            has_pending_ = false;
            throw;
        }
    }

    void serve_run() {
        const Clock::time_point run_end = Clock::now() + kLongestServingRun;
        while (serve_pending()) {
            if (Clock::now() >= run_end) return;
            if (!spin_until([this] { return has_pending_.load(); }, kAnswerSpin, worker_cpu_)) return;
        }
    }

    // Whether there was a step to serve.
    bool serve_pending() {
        StepRef step{};
        {
            const std::lock_guard lock(mutex_);
            if (!has_pending_) return false;
            step = pending_;
            has_pending_ = false;
        }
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

    // Without an application only WaitFor can serve the step. Throws when
    // the event cannot be made.
    void post_serving_event() {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) return;
        QMetaObject::invokeMethod(
            application, [channel = shared_from_this()] { channel->serve_from_event(); },
            Qt::QueuedConnection);
    }

    std::mutex mutex_;
    std::condition_variable main_wakeup_;    // a step is pending, or the body ended
    std::condition_variable worker_wakeup_;  // the step has run, or Resume is done
    // Written under the mutex; read without it to spin, and by Finished.
    StepRef pending_{};
    std::atomic<bool> has_pending_{false};
    std::atomic<bool> step_done_{false};
    std::atomic<bool> finished_{false};
    // Where each side last ran, so that the other does not spin on its core,
    // and the worker does not sleep on the main thread's.
    std::atomic<int> main_cpu_{-1};
    std::atomic<int> worker_cpu_{-1};
    std::exception_ptr step_failure_;
    bool event_in_flight_ = false;  // a posted event will look at pending_
    bool launched_ = false;
};

TThread::TThread() : channel_(std::make_shared<HandoverChannel>()) {}

TThread::~TThread() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {  // freeing itself as it ends
        thread_.detach();
        return;
    }
    if (!channel_->finished()) {
        // The body works on the derived part of this object, which is gone
        // by now: it must not run on, and it cannot be stopped safely here.
        std::fputs("vignettory: a running TThread was destroyed; call Terminate and WaitFor first\n",
                   stderr);
        std::abort();
    }
    thread_.join();
}

void TThread::Resume() {
    if (started_) return;
    try {
        thread_ = std::thread(&TThread::run_body, this);
    } catch (const std::system_error& failure) {
        errno = failure.code().value();  // the error report reads errno
        throw;
    }
    started_ = true;
    channel_->mark_launched();
}

int TThread::WaitFor() {
    if (thread_.joinable()) {
        channel_->serve_until_finished();
        thread_.join();
    }
    return ReturnValue();
}

bool TThread::Finished() const { return channel_->finished(); }

void TThread::hand_over(StepRef step) {
    if (on_main_thread()) {
        step.run(step.callable);
        return;
    }
    if (std::exception_ptr failure = channel_->request(step)) std::rethrow_exception(failure);
}

void TThread::run_body() {
    channel_->wait_until_launched();
    try {
        Execute();
    } catch (...) {
        fatal_exception_ = std::current_exception();
    }
    // Read before the end is announced: from then on the owner may delete
    // the object.
    const bool free_self = free_on_terminate_;
    channel_->mark_finished();
    if (free_self) delete this;
}

}  // namespace vignettory
