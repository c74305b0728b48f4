#include "tests/support/stalled_opens.h"

#include <condition_variable>
#include <mutex>

#include "thumbs/picture/regular_file.h"

namespace vignettory::test {
namespace {

struct Stall {
    std::mutex mutex;
    std::condition_variable changed;
    std::string part;  // empty: nothing stalls
    int stalled = 0;
    std::vector<std::string> opened;
};

// Never destroyed: a thread left behind may still return through it.
Stall& stall_state() {
    static Stall* const state = new Stall;
    return *state;
}

void check_open(const std::string& path) {
    Stall& state = stall_state();
    std::unique_lock lock(state.mutex);
    state.opened.push_back(path);
    if (state.part.empty() || path.find(state.part) == std::string::npos) return;
    ++state.stalled;
    state.changed.notify_all();
    state.changed.wait(lock, [&] { return state.part.empty() || path.find(state.part) == std::string::npos; });
    --state.stalled;
    state.changed.notify_all();
}

}  // namespace

StalledOpens::StalledOpens() {
    {
        const std::lock_guard lock(stall_state().mutex);
        stall_state().opened.clear();
    }
    RegularFile::set_open_check(check_open);
}

StalledOpens::~StalledOpens() {
    release();
    Stall& state = stall_state();
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return state.stalled == 0; });
    RegularFile::set_open_check(nullptr);
}

void StalledOpens::stall(const std::string& part) {
    const std::lock_guard lock(stall_state().mutex);
    stall_state().part = part;
}

void StalledOpens::release() {
    {
        const std::lock_guard lock(stall_state().mutex);
        stall_state().part.clear();
    }
    stall_state().changed.notify_all();
}

int StalledOpens::stalled() const {
    const std::lock_guard lock(stall_state().mutex);
    return stall_state().stalled;
}

std::vector<std::string> StalledOpens::opened() const {
    const std::lock_guard lock(stall_state().mutex);
    return stall_state().opened;
}

}  // namespace vignettory::test
