// SPDX-License-Identifier: GPL-3.0-or-later
// The stand-in for the medium is the C library's open() itself: this file
// defines open(), so a test program that links it calls this one first,
// from the picture core as from anywhere, and the real one after it. Only
// the opens of picture files (RegularFile's flags) are looked at.
#undef _FORTIFY_SOURCE

#include "tests/support/stalled_opens.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>

#include "tests/support/stall_gate.h"

namespace vignettory::test {
namespace {

// How the picture core opens a picture file (thumbs/picture/files/regular_file.cpp).
constexpr int kPictureFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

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

std::atomic<bool> watching{false};

void check_open(const char* path) {
    Stall& state = stall_state();
    std::shared_ptr<StallGate> gate;
    {
        const std::lock_guard lock(state.mutex);
        state.opened.emplace_back(path);
        if (state.part.empty() || state.opened.back().find(state.part) == std::string::npos) return;
        gate = state.gate;
    }
    gate->pass();
}

using Open = int (*)(const char*, int, ...);

Open real_open() {
    static const Open next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    return next;
}

}  // namespace

StalledOpens::StalledOpens() {
    {
        const std::lock_guard lock(stall_state().mutex);
        stall_state().opened.clear();
    }
    watching = true;
}

StalledOpens::~StalledOpens() {
    release();
    watching = false;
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

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (vignettory::test::watching && flags == vignettory::test::kPictureFileFlags) {
        vignettory::test::check_open(path);
    }
    return vignettory::test::real_open()(path, flags, mode);
}
