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
    const WorkCrew::Thread* thread;  // none: a thread of no crew
    std::string path;
};

// Locked after a crew's own mutex, never before it. Each thread of a crew is
// added once and removed once; what it does in between takes no lock here
// but for its readings.
struct Registry {
    std::mutex mutex;
    std::condition_variable room;
    std::vector<std::shared_ptr<const WorkCrew::Thread>> threads;
    std::vector<Reader> readers;
};

// Made once and never destroyed (see the header).
Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

// The calling thread as one of a crew's, while it is.
thread_local WorkCrew::Thread* own_thread = nullptr;
thread_local WorkCrew* own_crew = nullptr;

bool stuck(const WorkCrew::Thread& thread) { return thread.left && thread.in_medium > 0; }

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

WorkCrew::Member::Member(std::shared_ptr<WorkCrew> crew, Role role)
    : crew_(std::move(crew)), thread_(std::make_shared<Thread>()) {
    thread_->id = static_cast<int>(::gettid());
    thread_->role = role;
    {
        Registry& all = registry();
        const std::lock_guard lock(all.mutex);
        all.threads.push_back(thread_);
    }
    {
        const std::lock_guard lock(crew_->mutex_);
        crew_->threads_.push_back(thread_);
        if (crew_->left_behind_ || (role == Role::helper && crew_->helpers_let_go_)) crew_->leave_locked(*thread_);
        if (role == Role::body) crew_->body_id_ = thread_->id;
    }
    own_thread = thread_.get();
    own_crew = crew_.get();
}

WorkCrew::Member::~Member() {
    own_thread = nullptr;
    own_crew = nullptr;
    {
        const std::lock_guard lock(crew_->mutex_);
        std::erase(crew_->threads_, thread_);
        if (thread_->role == Role::body) crew_->body_id_ = 0;
    }
    // Last: the counts fall only once this thread touches nothing of the
    // crew's any more.
    Registry& all = registry();
    {
        const std::lock_guard lock(all.mutex);
        const auto mine = std::find(all.threads.begin(), all.threads.end(), thread_);
        if (mine != all.threads.end()) all.threads.erase(mine);
    }
    all.room.notify_all();
}

// Under the crew's mutex.
void WorkCrew::leave_locked(Thread& thread) { thread.left = true; }

bool WorkCrew::on_a_core() const {
    const int body = body_id_;
    return body != 0 && runs_or_waits_for_a_core(body);
}

bool WorkCrew::body_in_the_medium() const { return body_in_medium_ > 0; }

void WorkCrew::leave_behind() {
    const std::lock_guard lock(mutex_);
    left_behind_ = true;
    for (const std::shared_ptr<Thread>& thread : threads_) leave_locked(*thread);
}

bool WorkCrew::left_behind() const {
    const std::lock_guard lock(mutex_);
    return left_behind_;
}

void WorkCrew::let_helpers_go() {
    const std::lock_guard lock(mutex_);
    helpers_let_go_ = true;
    for (const std::shared_ptr<Thread>& thread : threads_) {
        if (thread->role == Role::helper) leave_locked(*thread);
    }
}

MediumCall::MediumCall() {
    if (own_thread == nullptr) return;
    ++own_thread->in_medium;
    if (own_thread->role == WorkCrew::Role::body) ++own_crew->body_in_medium_;
}

MediumCall::~MediumCall() {
    if (own_thread == nullptr) return;
    if (own_thread->role == WorkCrew::Role::body) --own_crew->body_in_medium_;
    // The thread's way out of a stall: someone may be waiting for room.
    if (--own_thread->in_medium == 0 && own_thread->left) registry().room.notify_all();
}

WorkCrew::Reading::Reading(std::shared_ptr<WorkCrew> crew, std::string path)
    : crew_(std::move(crew)), path_(std::move(path)), thread_(own_thread) {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    all.readers.push_back(Reader{crew_.get(), thread_, path_});
}

WorkCrew::Reading::~Reading() {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    const auto mine = std::find_if(all.readers.begin(), all.readers.end(), [this](const Reader& reader) {
        return reader.crew == crew_.get() && reader.thread == thread_ && reader.path == path_;
    });
    if (mine != all.readers.end()) all.readers.erase(mine);
}

namespace left_behind {

int threads() {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    return static_cast<int>(std::count_if(all.threads.begin(), all.threads.end(),
                                          [](const auto& thread) { return stuck(*thread); }));
}

int alive() {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    return static_cast<int>(std::count_if(all.threads.begin(), all.threads.end(),
                                          [](const auto& thread) { return thread->left.load(); }));
}

bool is_being_read(const std::string& path) {
    Registry& all = registry();
    const std::lock_guard lock(all.mutex);
    // A reader's thread stays in the registry's list for as long as it can
    // be among the readers, so its state may be looked at here.
    return std::any_of(all.readers.begin(), all.readers.end(), [&](const Reader& reader) {
        return reader.thread != nullptr && reader.path == path && stuck(*reader.thread);
    });
}

bool wait_for_room(const std::function<bool()>& stop) {
    for (;;) {
        if (threads() < limits::kMaxThreadsLeftBehind) return true;
        if (stop()) return false;
        Registry& all = registry();
        std::unique_lock lock(all.mutex);
        all.room.wait_for(lock, limits::kLeftBehindPoll);
    }
}

void end_process_if_any(int exit_code) {
    if (alive() == 0) return;
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

}  // namespace left_behind
}  // namespace vignettory
