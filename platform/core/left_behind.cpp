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
    int thread_id;
    std::string path;
};

// Locked after a crew's own mutex, never before it.
struct Registry {
    std::mutex mutex;
    std::condition_variable room;
    int stuck = 0;  // left to themselves, in a call of the medium
    int alive = 0;  // left to themselves
    std::vector<Reader> readers;
};

// Made once and never destroyed (see the header).
Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

// The crew the calling thread belongs to, and its id.
thread_local WorkCrew* own_crew = nullptr;
thread_local int own_id = 0;

int thread_id() {
    if (own_id == 0) own_id = static_cast<int>(::gettid());
    return own_id;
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

void count_stuck(int change) {
    Registry& all = registry();
    {
        const std::lock_guard lock(all.mutex);
        all.stuck += change;
    }
    if (change < 0) all.room.notify_all();
}

void count_alive(int change) {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    all.alive += change;
}

}  // namespace

WorkCrew::Member::Member(std::shared_ptr<WorkCrew> crew, Role role) : crew_(std::move(crew)) {
    const int id = thread_id();
    {
        const std::lock_guard lock(crew_->mutex_);
        Thread thread{id, role, false, 0};
        const bool left = crew_->left_behind_ || (role == Role::helper && crew_->helpers_let_go_);
        crew_->threads_.push_back(thread);
        if (left) crew_->leave_locked(crew_->threads_.back());
    }
    own_crew = crew_.get();
}

WorkCrew::Member::~Member() {
    own_crew = nullptr;
    const int id = thread_id();
    bool was_left = false;
    {
        const std::lock_guard lock(crew_->mutex_);
        const auto mine = std::find_if(crew_->threads_.begin(), crew_->threads_.end(),
                                       [id](const Thread& thread) { return thread.id == id; });
        if (mine == crew_->threads_.end()) return;
        was_left = mine->left;
        crew_->threads_.erase(mine);
    }
    // Last: the count falls only once this thread touches nothing of the
    // crew's any more.
    if (was_left) {
        count_alive(-1);
        registry().room.notify_all();
    }
}

WorkCrew::Thread* WorkCrew::find_locked(int id) {
    for (Thread& thread : threads_) {
        if (thread.id == id) return &thread;
    }
    return nullptr;
}

// Under the crew's mutex.
void WorkCrew::leave_locked(Thread& thread) {
    if (thread.left) return;
    thread.left = true;
    count_alive(1);
    if (thread.in_medium > 0) count_stuck(1);
}

bool WorkCrew::on_a_core() const {
    std::vector<int> ids;
    {
        const std::lock_guard lock(mutex_);
        for (const Thread& thread : threads_) {
            if (thread.role == Role::body) ids.push_back(thread.id);
        }
    }
    return std::any_of(ids.begin(), ids.end(), runs_or_waits_for_a_core);
}

void WorkCrew::leave_behind() {
    const std::lock_guard lock(mutex_);
    left_behind_ = true;
    for (Thread& thread : threads_) leave_locked(thread);
}

bool WorkCrew::left_behind() const {
    const std::lock_guard lock(mutex_);
    return left_behind_;
}

void WorkCrew::let_helpers_go() {
    const std::lock_guard lock(mutex_);
    helpers_let_go_ = true;
    for (Thread& thread : threads_) {
        if (thread.role == Role::helper) leave_locked(thread);
    }
}

void WorkCrew::enter_medium(int id) {
    const std::lock_guard lock(mutex_);
    Thread* thread = find_locked(id);
    if (thread == nullptr) return;
    if (thread->in_medium++ == 0 && thread->left) count_stuck(1);
}

void WorkCrew::leave_medium(int id) {
    const std::lock_guard lock(mutex_);
    Thread* thread = find_locked(id);
    if (thread == nullptr || thread->in_medium == 0) return;
    if (--thread->in_medium == 0 && thread->left) count_stuck(-1);
}

bool WorkCrew::stuck_in_medium(int id) const {
    const std::lock_guard lock(mutex_);
    for (const Thread& thread : threads_) {
        if (thread.id == id) return thread.left && thread.in_medium > 0;
    }
    return false;
}

MediumCall::MediumCall() {
    if (own_crew != nullptr) own_crew->enter_medium(thread_id());
}

MediumCall::~MediumCall() {
    if (own_crew != nullptr) own_crew->leave_medium(thread_id());
}

WorkCrew::Reading::Reading(std::shared_ptr<WorkCrew> crew, std::string path)
    : crew_(std::move(crew)), path_(std::move(path)), thread_id_(thread_id()) {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    all.readers.push_back(Reader{crew_.get(), thread_id_, path_});
}

WorkCrew::Reading::~Reading() {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    const auto mine = std::find_if(all.readers.begin(), all.readers.end(), [this](const Reader& reader) {
        return reader.crew == crew_.get() && reader.thread_id == thread_id_ && reader.path == path_;
    });
    if (mine != all.readers.end()) all.readers.erase(mine);
}

namespace left_behind {

int threads() {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    return all.stuck;
}

int alive() {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    return all.alive;
}

bool is_being_read(const std::string& path) {
    // Whether a reader is stuck is read under its crew's mutex, taken
    // before the registry's: collect first, then ask.
    std::vector<std::pair<std::shared_ptr<const WorkCrew>, int>> readers;
    {
        Registry& all = registry();
        const std::lock_guard lock(all.mutex);
        for (const Reader& reader : all.readers) {
            if (reader.path == path) readers.emplace_back(reader.crew->shared_from_this(), reader.thread_id);
        }
    }
    return std::any_of(readers.begin(), readers.end(), [](const auto& reader) {
        return reader.first->stuck_in_medium(reader.second);
    });
}

bool wait_for_room(const std::function<bool()>& stop) {
    Registry& all = registry();
    std::unique_lock lock(all.mutex);
    while (all.stuck >= limits::kMaxThreadsLeftBehind) {
        if (stop()) return false;
        all.room.wait_for(lock, limits::kLeftBehindPoll);
    }
    return true;
}

void end_process_if_any(int exit_code) {
    if (alive() == 0) return;
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

}  // namespace left_behind
}  // namespace vignettory
