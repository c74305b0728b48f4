// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/stalled_opens.h"

#include <memory>
#include <mutex>

#include "tests/support/stall_gate.h"
#include "thumbs/picture/files/regular_file.h"

namespace vignettory::test {
namespace {

struct Stall {
    std::mutex mutex;
    std::string part;                  // empty: nothing stalls
    std::shared_ptr<StallGate> gate;  // where the opens that match wait
    std::vector<std::string> opened;
};

// Never destroyed: a thread left behind may still return through it.
Stall& stall_state() {
    static Stall* const state = new Stall;
    return *state;
}

void check_open(const std::string& path) {
    Stall& state = stall_state();
    std::shared_ptr<StallGate> gate;
    {
        const std::lock_guard lock(state.mutex);
        state.opened.push_back(path);
        if (state.part.empty() || path.find(state.part) == std::string::npos) return;
        gate = state.gate;
    }
    gate->pass();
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
    RegularFile::set_open_check(nullptr);
}

void StalledOpens::stall(const std::string& part) {
    const std::lock_guard lock(stall_state().mutex);
    stall_state().part = part;
    stall_state().gate = StallGate::make();
}

void StalledOpens::release() {
    const std::lock_guard lock(stall_state().mutex);
    stall_state().part.clear();
    if (stall_state().gate) stall_state().gate->open();
}

int StalledOpens::stalled() const {
    const std::lock_guard lock(stall_state().mutex);
    return stall_state().gate ? stall_state().gate->waiting() : 0;
}

std::vector<std::string> StalledOpens::opened() const {
    const std::lock_guard lock(stall_state().mutex);
    return stall_state().opened;
}

}  // namespace vignettory::test
