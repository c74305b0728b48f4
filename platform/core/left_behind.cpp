// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/left_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/stall_limits.h"

namespace vignettory {
namespace {

struct Reader {
    const WorkCrew* crew;
    std::string path;
};

// Locked after a crew's own mutex, never before it.
struct Registry {
    std::mutex mutex;
    std::condition_variable room;
    int threads = 0;
    std::vector<Reader> readers;
};

// Made once and never destroyed (see the header).
Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

// Whether the thread is running or runnable, from the state that
// /proc/self/task/ID/stat gives after the command name in parentheses.
bool runs_or_waits_for_a_core(int thread_id) {
    const std::string path = "/proc/self/task/" + std::to_string(thread_id) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[512];
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (length <= 0) return false;
    const std::string_view stat(text, static_cast<std::size_t>(length));
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string_view::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'R';
}

}  // namespace

void WorkCrew::joined() {
    const std::lock_guard lock(mutex_);
    ++alive_;
}

void WorkCrew::started() {
    const std::lock_guard lock(mutex_);
    thread_ids_.push_back(static_cast<int>(::gettid()));
}

bool WorkCrew::on_a_core() const {
    std::vector<int> ids;
    {
        const std::lock_guard lock(mutex_);
        ids = thread_ids_;
    }
    return std::any_of(ids.begin(), ids.end(), runs_or_waits_for_a_core);
}

void WorkCrew::ended() {
    const std::lock_guard lock(mutex_);
    --alive_;
    const auto mine = std::find(thread_ids_.begin(), thread_ids_.end(), static_cast<int>(::gettid()));
    if (mine != thread_ids_.end()) thread_ids_.erase(mine);
    if (!left_behind_) return;
    Registry& all = registry();
    {
        const std::lock_guard registry_lock(all.mutex);
        --all.threads;
    }
    all.room.notify_all();
}

void WorkCrew::leave_behind() {
    const std::lock_guard lock(mutex_);
    if (left_behind_) return;
    Registry& all = registry();
    const std::lock_guard registry_lock(all.mutex);
    left_behind_ = true;
    all.threads += alive_;
}

bool WorkCrew::left_behind() const {
    const std::lock_guard lock(mutex_);
    return left_behind_;
}

WorkCrew::Reading::Reading(std::shared_ptr<WorkCrew> crew, std::string path)
    : crew_(std::move(crew)), path_(std::move(path)) {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    all.readers.push_back(Reader{crew_.get(), path_});
}

WorkCrew::Reading::~Reading() {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    const auto mine = std::find_if(all.readers.begin(), all.readers.end(), [this](const Reader& reader) {
        return reader.crew == crew_.get() && reader.path == path_;
    });
    if (mine != all.readers.end()) all.readers.erase(mine);
}

namespace left_behind {

int threads() {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    return all.threads;
}

bool is_being_read(const std::string& path) {
    // Which crews are left behind is read under their own mutexes, taken
    // before the registry's: collect first, then ask.
    std::vector<std::shared_ptr<const WorkCrew>> crews;
    {
        Registry& all = registry();
        const std::lock_guard lock(all.mutex);
        for (const Reader& reader : all.readers) {
            if (reader.path == path) crews.push_back(reader.crew->shared_from_this());
        }
    }
    return std::any_of(crews.begin(), crews.end(),
                       [](const std::shared_ptr<const WorkCrew>& crew) { return crew->left_behind(); });
}

bool wait_for_room(const std::function<bool()>& stop) {
    Registry& all = registry();
    std::unique_lock lock(all.mutex);
    while (all.threads >= limits::kMaxThreadsLeftBehind) {
        if (stop()) return false;
        all.room.wait_for(lock, limits::kLeftBehindPoll);
    }
    return true;
}

void end_process_if_any(int exit_code) {
    if (threads() == 0) return;
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

}  // namespace left_behind
}  // namespace vignettory
