// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Threads that nobody waits for any more: a worker the main thread stopped
// waiting for because a medium stalled under it, and the helpers (decoders)
// a worker let go when it ended or was stopped. Such a thread may sit in the
// kernel for ever; when its call returns it hands nothing over, releases
// what it holds and ends by itself.
//
// A worker and the helpers it started make one crew. Every call a medium may
// hold (open, read, stat, fadvise, readdir) is marked with a MediumCall on
// the thread that makes it. Only a thread left to itself while in such a
// call counts as stuck: the cap (limits::kMaxThreadsLeftBehind) counts those
// alone, and while one of them is in a call on a file, a new worker does not
// read that file again (it would only stall beside it). A helper that is not
// in the medium when let go just ends.
//
// Everything here lives for the whole process and is never destroyed, so a
// left-behind thread that returns while the process ends finds it intact.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vignettory {

class WorkCrew : public std::enable_shared_from_this<WorkCrew> {
public:
    enum class Role {
        body,    // the worker's own thread, which the main thread waits for
        helper,  // a thread it started, which nobody waits for
    };

    // On the member's own thread, for as long as it belongs to the crew
    // (its whole body): marks the thread as the crew's.
    struct Thread;
    class Member {
    public:
        Member(std::shared_ptr<WorkCrew> crew, Role role);
        ~Member();
        Member(const Member&) = delete;
        Member& operator=(const Member&) = delete;

    private:
        std::shared_ptr<WorkCrew> crew_;
        std::shared_ptr<Thread> thread_;
    };

    // Whether the crew's body is running or waiting for a core right now,
    // rather than asleep (in the kernel, on a medium, or waiting for another
    // thread). Helpers do not count: nobody waits for them.
    bool on_a_core() const;

    // Whether the crew's body is in a call that the medium may hold right
    // now. Asleep anywhere else (on a lock, on memory the kernel maps or
    // unmaps, as a starved decoder may hold it up), it is not stuck on a
    // medium: it goes on once the crew gets a core.
    bool body_in_the_medium() const;

    // Main thread: the whole crew is left to itself from now on.
    void leave_behind();
    bool left_behind() const;

    // Whoever started the helpers no longer waits for them: from now on they
    // are left to themselves, as a crew left behind is.
    void let_helpers_go();

    // A file the calling thread of the crew reads, for as long as it lives.
    class Reading {
    public:
        Reading(std::shared_ptr<WorkCrew> crew, std::string path);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        std::shared_ptr<WorkCrew> crew_;
        std::string path_;
        const Thread* thread_;  // the reading thread, none outside a crew
    };

    // One of the crew's threads. Its calls of the medium are counted without
    // a lock, so that a thread that runs below the others' priority and
    // loses its core in the middle holds nobody up.
    struct Thread {
        int id = 0;
        Role role = Role::body;
        std::atomic<bool> left{false};  // nobody waits for it
        std::atomic<int> in_medium{0};  // MediumCalls it is in
    };

private:
    friend class MediumCall;
    void leave_locked(Thread& thread);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Thread>> threads_;
    std::atomic<int> body_id_{0};  // of the body's thread while it is a member
    std::atomic<int> body_in_medium_{0};  // MediumCalls the body is in
    bool left_behind_ = false;
    bool helpers_let_go_ = false;
};

// Marks the calling thread as in a call that the medium may hold, for the
// object's life, without taking a lock. Nothing on a thread that belongs to
// no crew (tools, tests).
class MediumCall {
public:
    MediumCall();
    ~MediumCall();
    MediumCall(const MediumCall&) = delete;
    MediumCall& operator=(const MediumCall&) = delete;
};

namespace left_behind {

// Threads left to themselves that are in a call the medium holds right now.
int threads();

// Threads left to themselves that are still alive, in the medium or not.
int alive();

// Whether a thread left to itself is in a call of the medium while it reads
// the file at `path`.
bool is_being_read(const std::string& path);

// Blocks the calling thread while the cap is reached, looking again every
// limits::kLeftBehindPoll, until a left-behind thread leaves its call or
// `stop` returns true. Returns whether there is room.
bool wait_for_room(const std::function<bool()>& stop);

// Ends the process with `exit_code` at once, without running static
// destructors or handlers registered with atexit, when a thread left to
// itself is still alive: it could return from the kernel, or finish its
// picture, into objects being torn down. Streams are flushed first. Returns
// when none is alive.
void end_process_if_any(int exit_code);

}  // namespace left_behind
}  // namespace vignettory
