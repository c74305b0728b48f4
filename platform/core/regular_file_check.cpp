// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/regular_file_check.h"

#include <cerrno>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/core/all_signals_blocked.h"
#include "platform/core/deep_path.h"
#include "platform/core/stall_limits.h"

namespace vignettory {
namespace {

// Shared by the look's thread and whoever waits for it; the last to let go
// frees it.
struct Box {
    std::mutex mutex;
    std::condition_variable ended_change;
    bool ended = false;
    bool left_running = false;
    FileCheck result;
};

// Never destroyed, so that a look that ends while the process ends finds it.
std::atomic<int>& left_running() {
    static auto* const count = new std::atomic<int>(0);
    return *count;
}

}  // namespace

FileCheck look_at_file(const std::string& path) {
    struct stat info {};
    if (!stat_deep(path, info)) return {FileKind::unreadable, errno};
    return {S_ISREG(info.st_mode) ? FileKind::regular : FileKind::other, 0};
}

FileCheck check_regular_file(const std::string& path, std::chrono::milliseconds bound,
                             const FileLook& look) {
    if (left_running().load() >= limits::kFileChecksLeftRunning) return {FileKind::no_answer, 0};
    std::shared_ptr<Box> box;
    try {
        box = std::make_shared<Box>();
        const AllSignalsBlocked blocked;
        std::thread([box, path, look] {
            FileCheck result{FileKind::unreadable, ENOMEM};
            try {
                result = look(path);
            } catch (...) {
                // Out of memory: the file counts as one that could not be read.
            }
            const std::lock_guard<std::mutex> lock(box->mutex);
            box->result = result;
            box->ended = true;
            if (box->left_running) --left_running();
            box->ended_change.notify_all();
        }).detach();
    } catch (const std::system_error& failure) {
        return {FileKind::unreadable, failure.code().value()};
    } catch (const std::bad_alloc&) {
        return {FileKind::unreadable, ENOMEM};
    }
    std::unique_lock<std::mutex> lock(box->mutex);
    if (box->ended_change.wait_for(lock, bound, [&box] { return box->ended; })) return box->result;
    box->left_running = true;
    ++left_running();
    return {FileKind::no_answer, 0};
}

}  // namespace vignettory
