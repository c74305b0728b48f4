// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Threads that the main thread stopped waiting for because a medium stalled
// under them. Such a thread may sit in the kernel for ever; when its call
// returns it hands nothing over, releases what it holds and ends by itself.
//
// A worker and the decoders it started make one crew, left behind together.
// While a left-behind crew is still reading a file, a new worker does not
// read that file again (it would only stall beside it), and the number of
// left-behind threads alive is capped (limits::kMaxThreadsLeftBehind).
//
// Everything here lives for the whole process and is never destroyed, so a
// left-behind thread that returns while the process ends finds it intact.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vignettory {

class WorkCrew : public std::enable_shared_from_this<WorkCrew> {
public:
    // Whoever starts one of the crew's threads calls joined() first; the
    // thread itself calls started() as it begins and ended() as its body
    // ends.
    void joined();
    void started();
    void ended();

    // Whether one of the crew's threads is running or waiting for a core
    // right now, rather than asleep (in the kernel, on a medium, or waiting
    // for another thread).
    bool on_a_core() const;

    // Main thread: the crew's threads are left to themselves from now on.
    void leave_behind();
    bool left_behind() const;

    // A file one of the crew's threads reads, for as long as it lives.
    class Reading {
    public:
        Reading(std::shared_ptr<WorkCrew> crew, std::string path);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        std::shared_ptr<WorkCrew> crew_;
        std::string path_;
    };

private:
    mutable std::mutex mutex_;
    int alive_ = 0;
    std::vector<int> thread_ids_;
    bool left_behind_ = false;
};

namespace left_behind {

// Left-behind threads still alive.
int threads();

// Whether a thread left behind is still reading the file at `path`.
bool is_being_read(const std::string& path);

// Blocks the calling thread while the cap is reached, until a left-behind
// thread ends or `stop` returns true. Returns whether there is room.
bool wait_for_room(const std::function<bool()>& stop);

// Ends the process with `exit_code` at once, without running static
// destructors or handlers registered with atexit, when a thread left behind
// is still alive: it could return from the kernel into objects being torn
// down. Streams are flushed first. Returns when none is alive.
void end_process_if_any(int exit_code);

}  // namespace left_behind
}  // namespace vignettory
