// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/thread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/core/handover_channel.h"
#include "platform/main_thread_wakeup.h"

namespace vignettory {

TThread::TThread()
    : channel_(std::make_shared<HandoverChannel>(MainThreadLink{on_main_thread, post_serving_event})) {
    prepare_main_thread_wakeups();
}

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

bool TThread::WaitFor(std::chrono::milliseconds slice) {
    if (!thread_.joinable()) return true;
    // Looked at this often: a thread that waits for a medium is seen asleep
    // in a call of the medium in most looks. One asleep elsewhere waits for
    // its crew or for memory (a decoder starved below busy programs may hold
    // a lock, or the process's memory map, that it needs) and is waited for
    // as one that works.
    constexpr int kLooks = 10;
    for (;;) {
        int stalled = 0;
        for (int look = 0; look < kLooks; ++look) {
            if (channel_->serve_until_finished_for(slice / kLooks)) {
                thread_.join();
                return true;
            }
            if (crew_->body_in_the_medium() && !crew_->on_a_core()) ++stalled;
        }
        if (2 * stalled > kLooks) return false;
    }
}

bool TThread::LeaveBehind() {
    if (!thread_.joinable()) return false;
    // Detached first: once abandoned, the thread may delete this object at
    // any moment. One that ended meanwhile needs no join either.
    const std::shared_ptr<WorkCrew> crew = crew_;
    thread_.detach();
    if (!channel_->abandon()) return false;
    crew->leave_behind();
    return true;
}

bool TThread::Finished() const { return channel_->finished(); }

void TThread::run_body() {
    // Ends last, after the object is gone: the count of threads left behind
    // falls only once this one touches nothing of its own any more.
    const WorkCrew::Member member(crew_, WorkCrew::Role::body);
    channel_->wait_until_launched();
    try {
        Execute();
    } catch (...) {
        fatal_exception_ = std::current_exception();
    }
    // Read before the end is announced: from then on the owner may delete
    // the object.
    const bool free_self = free_on_terminate_;
    const bool abandoned = channel_->mark_finished();
    if (free_self || abandoned) delete this;
}

}  // namespace vignettory
