// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A worker thread whose body hands short steps to the main thread and waits
// until they have run there: the only way the worker reads or changes a
// window. The main thread runs those steps in its event loop, in every
// modal dialog's loop, and inside WaitFor.
//
//   class Counter : public TThread {
//       void Execute() override {
//           while (!Terminated()) Synchronize([this] { Show_count(); });
//           SetReturnValue(9);
//       }
//   };
//
// Everything but Synchronize is called on the main thread, and needs a
// QCoreApplication.

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include "platform/core/handover_channel.h"
#include "platform/core/left_behind.h"

namespace vignettory {

class TThread {
public:
    // The thread is created suspended: set its fields, then Resume.
    TThread();
    // An ended thread is joined; one never started needs nothing. Destroying
    // one whose body still runs aborts the program: by then the derived
    // object that the body works on is gone. Owners stop and wait for a
    // thread (Terminate, WaitFor) before they destroy it.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the body on a thread of its own. A thread runs its body once:
    // later calls do nothing.
    void Resume();

    // Only sets the stop flag; the body ends when it next looks at it.
    void Terminate() { *terminated_ = true; }
    bool Terminated() const { return *terminated_; }

    // The stop flag itself, for threads the body starts, which may outlive
    // this object.
    std::shared_ptr<const std::atomic<bool>> StopFlag() const { return terminated_; }

    // Blocks until the body has ended and returns its result code, running
    // this thread's hand-overs meanwhile and nothing else: no input, no
    // painting, no timers. Returns at once for an ended thread, and for one
    // never started, whose body will never run.
    int WaitFor();

    // The same, for as long as the body is not stuck on a medium (the helpers
    // it started are not waited for): returns whether the body has ended (and
    // the thread is joined), false once the body spent most of a `slice`
    // asleep in a call the medium may hold (a MediumCall). A body that makes
    // a picture, or sleeps on a lock or on memory its crew holds, is waited
    // for, as WaitFor() waits; one blocked on the medium for `slice` is not.
    bool WaitFor(std::chrono::milliseconds slice);

    // After a bounded WaitFor that found the body still running, stuck on a
    // medium: the thread is left to itself. Its hand-overs raise
    // HandoverAbandoned without running, and it deletes itself as its body
    // ends, so the owner gives the object up (releases it, never deletes it)
    // when this returns true. Returns false when the body ended meanwhile:
    // the thread is then joined and owned as before.
    bool LeaveBehind();

    // Whether the body has ended.
    bool Finished() const;

    // When set, the object deletes itself on its own thread as the body
    // ends; nobody may touch it after Resume then.
    void SetFreeOnTerminate(bool free) { free_on_terminate_ = free; }
    bool FreeOnTerminate() const { return free_on_terminate_; }

    int ReturnValue() const { return return_value_; }

    // A failure that escaped Execute, or null.
    std::exception_ptr FatalException() const { return fatal_exception_; }

protected:
    virtual void Execute() = 0;

    // Whether the owner left this thread behind; then nothing it does
    // reaches the main thread any more.
    bool Abandoned() const { return channel_->abandoned(); }

    // The thread and whatever threads its body starts, left behind together;
    // helpers join it as WorkCrew::Role::helper.
    const std::shared_ptr<WorkCrew>& Crew() const { return crew_; }

    void SetReturnValue(int value) { return_value_ = value; }

    // Runs `step` on the main thread and returns when it has run there. A
    // failure the step raises is raised again here. Called on the main
    // thread, it just runs the step.
    template <class Step>
    void Synchronize(Step&& step) {
        channel_->hand_over(step_calling(step));
    }

private:
    void run_body();

    const std::shared_ptr<HandoverChannel> channel_;
    const std::shared_ptr<WorkCrew> crew_ = std::make_shared<WorkCrew>();
    std::thread thread_;
    bool started_ = false;
    const std::shared_ptr<std::atomic<bool>> terminated_ = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> free_on_terminate_{false};
    std::atomic<int> return_value_{0};
    std::exception_ptr fatal_exception_;
};

}  // namespace vignettory
