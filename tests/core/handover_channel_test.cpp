// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over channel between a worker and the main thread, with a plain
// thread and a task queue standing in for the main thread's event loop.
// Built as a program of its own, so that ThreadSanitizer can check it
// without the suppressions that Qt needs.
#include "platform/core/handover_channel.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vignettory {
namespace {

// Runs the tasks posted to it one at a time, in order, on a thread of its
// own, as an event loop does.
class EventLoop {
public:
    EventLoop() : thread_([this] { run(); }) { id_ = thread_.get_id(); }
    ~EventLoop() {
        post(nullptr);
        thread_.join();
    }
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    void post(std::function<void()> task) {
        {
            const std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        posted_.notify_one();
    }

    // Runs `task` on the loop after everything posted before it, and
    // returns when it has run.
    void run_and_wait(std::function<void()> task) {
        std::atomic<bool> done{false};
        post([&] {
            task();
            done = true;
            done.notify_one();
        });
        done.wait(false);
    }

    bool is_current() const { return std::this_thread::get_id() == id_; }

private:
    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                posted_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            if (!task) return;
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    std::thread thread_;
    std::thread::id id_;
};

template <class Step>
void hand_over(HandoverChannel& channel, Step&& step) {
    channel.hand_over(step_calling(step));
}

bool pin_to_cpu(int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0;
}

class HandoverChannelTest : public testing::Test {
protected:
    // Each wake-up becomes a task of the loop that notes how many steps it
    // served. While fail_wakeups_ is set, a wake-up first calls
    // before_failing_ and then fails for want of memory.
    MainThreadLink link() {
        return MainThreadLink{
            [this] { return loop_.is_current(); },
            [this](std::shared_ptr<HandoverChannel> channel) {
                if (fail_loop_wakeups_ && loop_.is_current()) {
                    ++failed_loop_wakeups_;
                    throw std::bad_alloc();
                }
                if (fail_wakeups_) {
                    if (before_failing_) before_failing_();
                    throw std::bad_alloc();
                }
                ++wakeups_;
                loop_.post([this, channel = std::move(channel)] {
                    const int before = steps_;
                    channel->serve_from_event();
                    served_per_wakeup_.push_back(steps_ - before);
                });
            }};
    }

    // Pins the loop to one of the cores this process may use and returns
    // another for the worker; -1 when there is only one.
    int pin_loop_beside_worker_core() {
        cpu_set_t mine;
        EXPECT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
        std::vector<int> cpus;
        for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
            if (CPU_ISSET(cpu, &mine)) cpus.push_back(cpu);
        if (cpus.size() < 2) return -1;
        bool loop_pinned = false;
        loop_.run_and_wait([&] { loop_pinned = pin_to_cpu(cpus[0]); });
        EXPECT_TRUE(loop_pinned);
        return cpus[1];
    }

    // A step that counts itself, and the steps that ran off the loop.
    void count_step() {
        ++steps_;
        if (!loop_.is_current()) ++off_loop_;
    }

    // What the loop's side saw, read on the loop after everything that was
    // posted to it so far.
    struct Seen {
        int steps;
        std::vector<int> served_per_wakeup;
    };
    Seen loop_side() {
        Seen seen{};
        loop_.run_and_wait([&] { seen = Seen{steps_, served_per_wakeup_}; });
        return seen;
    }

    std::shared_ptr<HandoverChannel> channel_ = std::make_shared<HandoverChannel>(link());
    std::atomic<int> wakeups_{0};
    std::atomic<int> off_loop_{0};
    std::atomic<bool> fail_wakeups_{false};
    std::function<void()> before_failing_;
    // Fails the wake-ups the main thread sends itself after a long run.
    std::atomic<bool> fail_loop_wakeups_{false};
    std::atomic<int> failed_loop_wakeups_{0};

private:
    // Written and read on the loop only.
    int steps_ = 0;
    std::vector<int> served_per_wakeup_;

protected:
    // Last, so that its thread has ended before anything its tasks use goes.
    EventLoop loop_;
};

TEST_F(HandoverChannelTest, ServesEveryRequestOnTheMainThreadInOrder) {
    std::vector<int> order;  // the loop's
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i) hand_over(*channel_, [&, i] {
            count_step();
            order.push_back(i);
        });
    });
    worker.join();
    const Seen seen = loop_side();
    EXPECT_EQ(seen.steps, 1000);
    EXPECT_EQ(off_loop_.load(), 0);
    std::vector<int> expected(1000);
    for (int i = 0; i < 1000; ++i) expected[static_cast<std::size_t>(i)] = i;
    loop_.run_and_wait([&] { EXPECT_EQ(order, expected); });
    // Each wake-up found a step waiting: none was sent for nothing.
    EXPECT_EQ(static_cast<int>(seen.served_per_wakeup.size()), wakeups_.load());
    for (const int served : seen.served_per_wakeup) EXPECT_GE(served, 1);
}

TEST_F(HandoverChannelTest, CarriesAStepsFailureBackToTheWorker) {
    bool caught = false;
    std::thread worker([&] {
        try {
            hand_over(*channel_, [&] {
                count_step();
                throw std::runtime_error("no such item");
            });
        } catch (const std::runtime_error& failure) {
            caught = std::string(failure.what()) == "no such item";
        }
        hand_over(*channel_, [&] { count_step(); });
    });
    worker.join();
    EXPECT_TRUE(caught);
    EXPECT_EQ(loop_side().steps, 2);
    EXPECT_EQ(off_loop_.load(), 0);
}

TEST_F(HandoverChannelTest, RunsAStepAtOnceOnTheMainThread) {
    loop_.run_and_wait([&] { hand_over(*channel_, [&] { count_step(); }); });
    EXPECT_EQ(loop_side().steps, 1);
    EXPECT_EQ(wakeups_.load(), 0);
}

// The two threads on two cores of their own, so that the main thread may
// watch for the next request: a burst is then served in runs of several
// steps per wake-up, and the loop still gets turns for its other work.
TEST_F(HandoverChannelTest, ServesABurstInRunsAndLetsTheLoopTakeTurns) {
    const int worker_cpu = pin_loop_beside_worker_core();
    if (worker_cpu < 0) GTEST_SKIP() << "needs two cores";

    // Other work of the loop, which posts itself again each time it runs.
    std::atomic<int> turns{0};
    bool burst_over = false;  // the loop's
    std::function<void()> other_work = [&] {
        ++turns;
        if (!burst_over) loop_.post(other_work);
    };
    loop_.post(other_work);

    int requests = 0;
    std::thread worker([&] {
        if (!pin_to_cpu(worker_cpu)) return;
        while (requests < 2000 || turns < 3) {
            hand_over(*channel_, [&] { count_step(); });
            ++requests;
        }
    });
    worker.join();
    loop_.run_and_wait([&] { burst_over = true; });
    const Seen seen = loop_side();
    ASSERT_GE(requests, 2000);
    EXPECT_EQ(seen.steps, requests);
    EXPECT_GT(*std::max_element(seen.served_per_wakeup.begin(), seen.served_per_wakeup.end()), 1);
    EXPECT_EQ(static_cast<int>(seen.served_per_wakeup.size()), wakeups_.load());
}

// After a long run the main thread finds the next request waiting and asks
// for a turn of its own: where that wake-up cannot be posted, it serves the
// request at once instead of leaving the worker waiting for nobody. Whether
// the next request is there when a run ends is up to the two threads, so
// the burst goes on until that has happened.
TEST_F(HandoverChannelTest, ServesTheNextRequestAtOnceWhenItsWakeUpFails) {
    const int worker_cpu = pin_loop_beside_worker_core();
    if (worker_cpu < 0) GTEST_SKIP() << "needs two cores";
    fail_loop_wakeups_ = true;

    constexpr int kMostRequests = 2000000;
    int requests = 0;
    bool worker_refused = false;
    std::thread worker([&] {
        if (!pin_to_cpu(worker_cpu)) return;
        try {
            while (failed_loop_wakeups_ == 0 && requests < kMostRequests) {
                hand_over(*channel_, [&] { count_step(); });
                ++requests;
            }
        } catch (const std::bad_alloc&) {
            worker_refused = true;
        }
    });
    worker.join();
    const Seen seen = loop_side();
    EXPECT_FALSE(worker_refused);
    EXPECT_EQ(seen.steps, requests);
    EXPECT_EQ(off_loop_.load(), 0);
    if (failed_loop_wakeups_ == 0) GTEST_SKIP() << "no run ended with a request waiting";
}

// As while the main thread waits for the worker's end: every step is served
// inside the wait, the one wake-up sent meanwhile finds nothing to do when
// the loop gets to it, and does no harm though the channel's owner is gone.
TEST_F(HandoverChannelTest, ServesInsideTheWaitForTheEnd) {
    std::atomic<bool> wait_over{false};
    std::atomic<bool> finished_when_over{false};
    std::atomic<bool> worker_joined{false};
    loop_.post([&] {
        channel_->serve_until_finished();
        finished_when_over = channel_->finished();
        wait_over = true;
        worker_joined.wait(false);
        channel_.reset();
    });
    std::thread worker([&] {
        for (int i = 0; i < 500; ++i) hand_over(*channel_, [&] { count_step(); });
        channel_->mark_finished();
    });
    worker.join();
    worker_joined = true;
    worker_joined.notify_one();
    const Seen seen = loop_side();
    EXPECT_TRUE(wait_over);
    EXPECT_TRUE(finished_when_over);
    EXPECT_EQ(seen.steps, 500);
    EXPECT_EQ(off_loop_.load(), 0);
    EXPECT_EQ(wakeups_.load(), 1);
    EXPECT_EQ(seen.served_per_wakeup, std::vector<int>{0});
}

// A worker that does not end within the wait (asleep, as on a medium that
// stalls) is abandoned: its hand-overs raise and their steps never run, and
// it learns at its end that nobody owns it any more.
TEST_F(HandoverChannelTest, AbandonedWorkerRunsNoStepAgain) {
    std::atomic<bool> abandoned{false};
    std::atomic<bool> stall_over{false};
    loop_.post([&] {
        EXPECT_FALSE(channel_->serve_until_finished_for(std::chrono::milliseconds(20)));
        abandoned = channel_->abandon();
        abandoned.notify_one();
    });
    bool raised = false;
    bool owned_at_end = true;
    std::thread worker([&] {
        abandoned.wait(false);  // stands for a call that returns after the wait
        stall_over = true;
        try {
            hand_over(*channel_, [&] { count_step(); });
        } catch (const HandoverAbandoned&) {
            raised = true;
        }
        owned_at_end = !channel_->mark_finished();
    });
    worker.join();
    EXPECT_TRUE(abandoned);
    EXPECT_TRUE(raised);
    EXPECT_FALSE(owned_at_end);
    EXPECT_EQ(loop_side().steps, 0);
    EXPECT_EQ(wakeups_.load(), 0);
}

// Abandoned while it waits in a hand-over: the step is taken back unrun, and
// the wake-up already on its way finds nothing to do.
TEST_F(HandoverChannelTest, AbandoningTakesBackAWaitingStep) {
    // Posted before the worker starts, so that the worker's wake-up waits
    // behind it.
    std::atomic<bool> abandoned{false};
    loop_.post([&] {
        while (wakeups_ == 0) std::this_thread::yield();
        abandoned = channel_->abandon();
    });
    bool raised = false;
    std::thread worker([&] {
        try {
            hand_over(*channel_, [&] { count_step(); });
        } catch (const HandoverAbandoned&) {
            raised = true;
        }
        channel_->mark_finished();
    });
    worker.join();
    EXPECT_EQ(loop_side().steps, 0);
    EXPECT_TRUE(abandoned);
    EXPECT_TRUE(raised);
    EXPECT_EQ(loop_side().steps, 0);
    EXPECT_FALSE(channel_->abandon());  // finished by now: nothing to abandon
}

TEST_F(HandoverChannelTest, TakesBackAStepWhoseWakeUpFailed) {
    fail_wakeups_ = true;
    bool refused = false;
    std::thread worker([&] {
        try {
            hand_over(*channel_, [&] { count_step(); });
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        fail_wakeups_ = false;
        // The failed wake-up left nothing behind that would hold this one.
        hand_over(*channel_, [&] { count_step(); });
    });
    worker.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(loop_side().steps, 1);
    EXPECT_EQ(wakeups_.load(), 1);
}

// The main thread, waiting for the end, may take the step before the
// wake-up fails: the step has run, so the worker goes on as usual.
TEST_F(HandoverChannelTest, KeepsAStepTheWaitTookBeforeTheWakeUpFailed) {
    std::atomic<bool> step_started{false};
    fail_wakeups_ = true;
    before_failing_ = [&] { step_started.wait(false); };
    loop_.post([&] { channel_->serve_until_finished(); });
    bool refused = false;
    std::thread worker([&] {
        try {
            hand_over(*channel_, [&] {
                count_step();
                step_started = true;
                step_started.notify_one();
            });
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        channel_->mark_finished();
    });
    worker.join();
    EXPECT_FALSE(refused);
    EXPECT_EQ(loop_side().steps, 1);
    EXPECT_EQ(off_loop_.load(), 0);
}

}  // namespace
}  // namespace vignettory
