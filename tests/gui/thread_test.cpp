// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/thread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "platform/core/left_behind.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/try_wait.h"

using vignettory::TThread;

using vignettory::test::set_allocations_fail;

namespace {

bool on_main_thread() { return QThread::currentThread() == qApp->thread(); }

// A thread whose body is given by the test.
class Worker : public TThread {
public:
    explicit Worker(std::function<void(Worker&)> body) : body_(std::move(body)) {}
    ~Worker() override {
        Terminate();
        WaitFor();
    }

    using TThread::SetReturnValue;
    using TThread::Synchronize;

private:
    void Execute() override { body_(*this); }

    std::function<void(Worker&)> body_;
};

// Counts the steps that ran, and those that ran anywhere but on the main
// thread.
struct StepCount {
    int ran = 0;  // written on the main thread only
    std::atomic<int> off_main{0};
    void step() {
        ++ran;
        if (!on_main_thread()) ++off_main;
    }
};

}  // namespace

class ThreadTest : public QObject {
    Q_OBJECT

private slots:
    void createdSuspendedWithFieldsSettable();
    void waitForRunsHandOversAndNothingElse();
    void eventLoopRunsHandOvers();
    void modalDialogLoopRunsHandOvers();
    void stepFailureIsRaisedAgainInTheWorker();
    void failureEscapingTheBodyEndsTheThread();
    void terminateIsSeenByTheBody();
    void neverStartedThreadIsDisposedOf();
    void waitForOnEndedThreadReturnsAtOnce();
    void staleEventAfterWaitForDoesNothing();
    void freeOnTerminateDeletesTheObject();
    void eventLoopKeepsTurningDuringEndlessHandOvers();
    void failedPostingLeavesNoStepBehind_data();
    void failedPostingLeavesNoStepBehind();
    void destroyingARunningThreadAborts();
    void boundedWaitLeavesABodyAsleepBehind();
    void boundedWaitWaitsForABodyThatWorks();
    void boundedWaitWaitsForABodyAsleepOnItsHelper();
};

void ThreadTest::createdSuspendedWithFieldsSettable() {
    std::atomic<bool> ran{false};
    Worker worker([&](Worker& self) {
        ran = true;
        self.SetReturnValue(self.ReturnValue() + 1);
    });
    worker.SetFreeOnTerminate(false);
    worker.SetReturnValue(41);
    // A body that had started on its own would be waited for here.
    QCOMPARE(worker.WaitFor(), 41);
    QVERIFY(!ran);
    worker.Resume();
    QCOMPARE(worker.WaitFor(), 42);
    QVERIFY(ran);
}

void ThreadTest::waitForRunsHandOversAndNothingElse() {
    constexpr int kSteps = 20000;
    StepCount count;
    Worker worker([&](Worker& self) {
        for (int i = 0; i < kSteps; ++i) self.Synchronize([&] { count.step(); });
        self.SetReturnValue(9);
    });
    bool timer_fired = false;
    QTimer::singleShot(0, [&] { timer_fired = true; });
    worker.Resume();
    QCOMPARE(worker.WaitFor(), 9);
    QCOMPARE(count.ran, kSteps);
    QCOMPARE(count.off_main.load(), 0);
    QVERIFY(!timer_fired);  // WaitFor dispatched nothing but the hand-overs
    TRY_VERIFY(timer_fired);
}

void ThreadTest::eventLoopRunsHandOvers() {
    // Few steps: between its looks at the events QTRY_* sleeps, so it serves
    // about one hand-over per 10 ms where a real event loop serves thousands.
    StepCount count;
    Worker worker([&](Worker& self) {
        for (int i = 0; i < 100; ++i) self.Synchronize([&] { count.step(); });
        self.SetReturnValue(3);
    });
    worker.Resume();
    TRY_VERIFY_WITH_TIMEOUT(worker.Finished(), 30000);
    QCOMPARE(count.ran, 100);
    QCOMPARE(count.off_main.load(), 0);
    QCOMPARE(worker.WaitFor(), 3);
}

void ThreadTest::modalDialogLoopRunsHandOvers() {
    QDialog dialog;
    int steps_in_modal_loop = 0;
    int steps = 0;
    Worker worker([&](Worker& self) {
        for (int i = 0; i < 500; ++i)
            self.Synchronize([&] {
                ++steps;
                if (QApplication::activeModalWidget() == &dialog) ++steps_in_modal_loop;
            });
        self.Synchronize([&] { dialog.accept(); });
    });
    // Opened from the event loop, as a button click would open it.
    bool exec_returned = false;
    QTimer::singleShot(0, [&] {
        worker.Resume();
        dialog.exec();
        exec_returned = true;
    });
    TRY_VERIFY_WITH_TIMEOUT(exec_returned, 20000);
    worker.WaitFor();
    QCOMPARE(steps, 500);
    QCOMPARE(steps_in_modal_loop, 500);
}

void ThreadTest::stepFailureIsRaisedAgainInTheWorker() {
    std::string caught;
    bool caught_on_worker = false;
    bool went_on = false;
    Worker worker([&](Worker& self) {
        try {
            self.Synchronize([] { throw std::runtime_error("step failed"); });
        } catch (const std::runtime_error& failure) {
            caught = failure.what();
            caught_on_worker = !on_main_thread();
            self.SetReturnValue(-1);
        }
        self.Synchronize([&] { went_on = true; });
    });
    worker.Resume();
    QCOMPARE(worker.WaitFor(), -1);
    QCOMPARE(caught, std::string("step failed"));
    QVERIFY(caught_on_worker);
    QVERIFY(went_on);

    // The same when the event loop serves the step: nothing reaches Qt.
    caught.clear();
    Worker served_by_loop([&](Worker& self) {
        try {
            self.Synchronize([] { throw std::logic_error("in the loop"); });
        } catch (const std::logic_error& failure) {
            caught = failure.what();
        }
    });
    served_by_loop.Resume();
    TRY_VERIFY(served_by_loop.Finished());
    QCOMPARE(caught, std::string("in the loop"));
}

void ThreadTest::failureEscapingTheBodyEndsTheThread() {
    Worker worker([](Worker& self) {
        self.SetReturnValue(5);
        throw std::runtime_error("escaped");
    });
    worker.Resume();
    QCOMPARE(worker.WaitFor(), 5);
    QVERIFY(worker.Finished());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(worker.FatalException()));
}

void ThreadTest::terminateIsSeenByTheBody() {
    std::atomic<bool> running{false};
    int steps = 0;
    Worker worker([&](Worker& self) {
        running = true;
        while (!self.Terminated()) self.Synchronize([&] { ++steps; });
        self.SetReturnValue(9);
    });
    worker.Resume();
    TRY_VERIFY(running && steps > 0);
    QVERIFY(!worker.Finished());  // it loops until told to stop
    worker.Terminate();
    QVERIFY(worker.Terminated());
    QCOMPARE(worker.WaitFor(), 9);
}

void ThreadTest::neverStartedThreadIsDisposedOf() {
    std::atomic<bool> ran{false};
    {
        Worker worker([&](Worker&) { ran = true; });
        worker.SetReturnValue(4);
        QCOMPARE(worker.WaitFor(), 4);  // at once: the body will never run
        QVERIFY(!worker.Finished());
    }
    {
        Worker dropped([&](Worker&) { ran = true; });
    }
    QVERIFY(!ran);
}

void ThreadTest::waitForOnEndedThreadReturnsAtOnce() {
    Worker worker([](Worker& self) { self.SetReturnValue(9); });
    worker.Resume();
    TRY_VERIFY(worker.Finished());
    QCOMPARE(worker.WaitFor(), 9);
    QCOMPARE(worker.WaitFor(), 9);
    worker.Resume();  // a body runs once
    QCOMPARE(worker.WaitFor(), 9);
}

// WaitFor serves the step before the event posted for it is dispatched;
// that event then arrives after the thread object is gone.
void ThreadTest::staleEventAfterWaitForDoesNothing() {
    int steps = 0;
    {
        Worker worker([&](Worker& self) { self.Synchronize([&] { ++steps; }); });
        worker.Resume();
        worker.WaitFor();
    }
    QCOMPARE(steps, 1);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(steps, 1);
}

void ThreadTest::freeOnTerminateDeletesTheObject() {
    static std::atomic<bool> destroyed;
    destroyed = false;
    class SelfFreeing : public TThread {
    public:
        ~SelfFreeing() override { destroyed = true; }

    private:
        void Execute() override {
            Synchronize([] {});
        }
    };
    auto* worker = new SelfFreeing;
    worker->SetFreeOnTerminate(true);
    worker->Resume();
    TRY_VERIFY(destroyed);
}

// The main thread serves a quick succession of hand-overs in one go, but
// never so long that timers, painting and input starve.
void ThreadTest::eventLoopKeepsTurningDuringEndlessHandOvers() {
    std::atomic<int> steps{0};
    Worker worker([&](Worker& self) {
        while (!self.Terminated()) self.Synchronize([&] { ++steps; });
    });
    worker.Resume();
    TRY_VERIFY(steps > 0);
    bool timer_fired = false;
    QTimer::singleShot(0, [&] { timer_fired = true; });
    const int steps_before_timer = steps;
    TRY_VERIFY(timer_fired);
    TRY_VERIFY(steps > steps_before_timer);  // and the worker still gets served
    worker.Terminate();
    worker.WaitFor();
}

void ThreadTest::failedPostingLeavesNoStepBehind_data() {
    QTest::addColumn<bool>("in_wait_for");
    QTest::newRow("event loop serving") << false;
    QTest::newRow("WaitFor serving") << true;
}

// A hand-over whose event cannot be posted fails in the worker, and its
// step, whose callable lived in the worker's unwound frame, never runs.
// WaitFor may take the step before the posting fails; then it runs and the
// hand-over succeeds. Either way the next hand-over is served.
void ThreadTest::failedPostingLeavesNoStepBehind() {
    QFETCH(bool, in_wait_for);
    std::atomic<int> failed_step_ran{0};
    std::atomic<bool> hand_over_failed{false};
    bool next_step_ran = false;
    Worker worker([&](Worker& self) {
        // Qt registers a thread the first time it is asked about it, which
        // allocates; that must happen before memory runs out.
        QThread::currentThread();
        try {
            set_allocations_fail(true);
            self.Synchronize([&] { ++failed_step_ran; });
            set_allocations_fail(false);
        } catch (const std::bad_alloc&) {
            set_allocations_fail(false);
            hand_over_failed = true;
        }
        self.Synchronize([&] { next_step_ran = true; });
    });
    worker.Resume();
    if (in_wait_for)
        worker.WaitFor();
    else
        TRY_VERIFY(worker.Finished());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(next_step_ran);
    if (!in_wait_for) QVERIFY(hand_over_failed);
    QCOMPARE(failed_step_ran.load(), hand_over_failed ? 0 : 1);
}

// The body of a running thread works on the derived object, which is gone
// by the time the base destructor runs; the destructor must not let it run
// on, so it stops the program instead.
void ThreadTest::destroyingARunningThreadAborts() {
#if defined(__SANITIZE_THREAD__)
    QSKIP("ThreadSanitizer does not let a forked child start threads");
#endif
    class Unstopped : public TThread {
        void Execute() override {
            while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    int error_pipe[2];
    QCOMPARE(::pipe(error_pipe), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::dup2(error_pipe[1], STDERR_FILENO);
        {
            Unstopped thread;
            thread.Resume();
        }
        ::_exit(0);
    }
    ::close(error_pipe[1]);
    std::string message;
    char buffer[256];
    for (ssize_t got; (got = ::read(error_pipe[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(error_pipe[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGABRT);
    QVERIFY2(message.find("Terminate and WaitFor") != std::string::npos, message.c_str());
}

// Asleep as on a medium that stalls: the bounded wait gives up, the thread is
// left to itself and deletes itself when it wakes, and its hand-over then
// runs nothing.
void ThreadTest::boundedWaitLeavesABodyAsleepBehind() {
    std::atomic<bool> wake{false};
    std::atomic<bool> raised{false};
    StepCount count;
    auto* worker = new Worker([&](Worker& self) {
        {
            const vignettory::MediumCall on_the_medium;
            wake.wait(false);
        }
        try {
            self.Synchronize([&] { count.step(); });
        } catch (const vignettory::HandoverAbandoned&) {
            raised = true;
        }
    });
    worker->Resume();
    QVERIFY(!worker->WaitFor(std::chrono::milliseconds(50)));
    QVERIFY(worker->LeaveBehind());
    QCOMPARE(vignettory::left_behind::threads(), 1);
    wake = true;
    wake.notify_one();
    TRY_COMPARE(vignettory::left_behind::threads(), 0);
    TRY_COMPARE(vignettory::left_behind::alive(), 0);
    QVERIFY(raised);
    QCoreApplication::processEvents();
    QCOMPARE(count.ran, 0);
}

// A body that computes is waited for, however many slices it takes.
void ThreadTest::boundedWaitWaitsForABodyThatWorks() {
    constexpr auto kSlice = std::chrono::milliseconds(50);
    std::atomic<long> sum{0};
    Worker worker([&](Worker& self) {
        const auto end = std::chrono::steady_clock::now() + 4 * kSlice;
        while (std::chrono::steady_clock::now() < end) sum += 1;
        self.SetReturnValue(9);
    });
    worker.Resume();
    QVERIFY(worker.WaitFor(kSlice));
    QCOMPARE(worker.ReturnValue(), 9);
    QCOMPARE(vignettory::left_behind::threads(), 0);
}

// A body asleep on a lock that its helper holds while it computes (as a
// decoder starved below busy programs holds the memory map) is not stuck on
// a medium: it is waited for, not left behind.
void ThreadTest::boundedWaitWaitsForABodyAsleepOnItsHelper() {
    constexpr auto kSlice = std::chrono::milliseconds(50);
    std::atomic<long> sum{0};
    Worker worker([&](Worker& self) {
        std::mutex needed;
        std::atomic<bool> held{false};
        std::thread helper([&] {
            const std::lock_guard lock(needed);
            held = true;
            held.notify_one();
            const auto end = std::chrono::steady_clock::now() + 4 * kSlice;
            while (std::chrono::steady_clock::now() < end) sum += 1;
        });
        held.wait(false);
        { const std::lock_guard lock(needed); }
        helper.join();
        self.SetReturnValue(9);
    });
    worker.Resume();
    const bool waited = worker.WaitFor(kSlice);
    if (!waited) worker.WaitFor();  // so that the body ends before the object
    QVERIFY(waited);
    QCOMPARE(worker.ReturnValue(), 9);
}

QTEST_MAIN(ThreadTest)
#include "thread_test.moc"
