// SPDX-License-Identifier: GPL-3.0-or-later
// The stand-in for the medium is the C library's open() itself: this file
// defines open(), so a test program that links it calls this one first,
// from the picture core as from anywhere, and the real one after it. Only
// the opens of picture files (RegularFile's flags) are looked at. A build
// with _FORTIFY_SOURCE (as a package build has it) calls __open_2 where the
// flags are not known at compile time, and one with large-file names
// open64: each is stood in for alike.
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
using CheckedOpen = int (*)(const char*, int);

template <typename Function>
Function next_of(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void look_at(const char* path, int flags) {
    if (watching && flags == kPictureFileFlags) check_open(path);
}

// The mode an open that creates a file was given, past its flags.
mode_t mode_of(int flags, va_list arguments) {
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        return static_cast<mode_t>(va_arg(arguments, int));
    }
    return 0;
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
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = vignettory::test::mode_of(flags, arguments);
    va_end(arguments);
    vignettory::test::look_at(path, flags);
    static const auto next = vignettory::test::next_of<vignettory::test::Open>("open");
    return next(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = vignettory::test::mode_of(flags, arguments);
    va_end(arguments);
    vignettory::test::look_at(path, flags);
    static const auto next = vignettory::test::next_of<vignettory::test::Open>("open64");
    return next(path, flags, mode);
}

extern "C" int __open_2(const char* path, int flags) {
    vignettory::test::look_at(path, flags);
    static const auto next = vignettory::test::next_of<vignettory::test::CheckedOpen>("__open_2");
    return next(path, flags);
}

extern "C" int __open64_2(const char* path, int flags) {
    vignettory::test::look_at(path, flags);
    static const auto next = vignettory::test::next_of<vignettory::test::CheckedOpen>("__open64_2");
    return next(path, flags);
}
