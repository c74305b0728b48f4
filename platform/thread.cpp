#include "platform/thread.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace vignettory {

namespace {

bool on_main_thread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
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
            has_pending_ = true;
            step_done_ = false;
            post_event = !event_in_flight_;
            event_in_flight_ = true;
        }
        main_wakeup_.notify_one();  // WaitFor, if that is where the main thread is
        if (post_event) post_serving_event();
        std::unique_lock lock(mutex_);
        worker_wakeup_.wait(lock, [this] { return step_done_; });
        return std::exchange(step_failure_, nullptr);
    }

    // Main thread, in whatever event loop runs.
    void serve_from_event() {
        {
            const std::lock_guard lock(mutex_);
            event_in_flight_ = false;
        }
        serve_pending();
    }

    // Main thread, inside WaitFor: serves steps until the body has ended.
    void serve_until_finished() {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                main_wakeup_.wait(lock, [this] { return has_pending_ || finished_; });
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

    bool finished() const {
        const std::lock_guard lock(mutex_);
        return finished_;
    }

private:
    void serve_pending() {
        StepRef step{};
        {
            const std::lock_guard lock(mutex_);
            if (!has_pending_) return;
            step = pending_;
            has_pending_ = false;
        }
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
    }

    // Without an application only WaitFor can serve the step.
    void post_serving_event() {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) return;
        QMetaObject::invokeMethod(
            application, [channel = shared_from_this()] { channel->serve_from_event(); },
            Qt::QueuedConnection);
    }

    mutable std::mutex mutex_;
    std::condition_variable main_wakeup_;    // a step is pending, or the body ended
    std::condition_variable worker_wakeup_;  // the step has run, or Resume is done
    StepRef pending_{};
    bool has_pending_ = false;
    bool step_done_ = false;
    std::exception_ptr step_failure_;
    bool event_in_flight_ = false;  // a posted event will look at pending_
    bool launched_ = false;
    bool finished_ = false;
};

TThread::TThread() : channel_(std::make_shared<HandoverChannel>()) {}

TThread::~TThread() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {  // freeing itself as it ends
        thread_.detach();
        return;
    }
    Terminate();
    WaitFor();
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
