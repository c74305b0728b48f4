// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A medium that stalls on command, for code that reads it on a thread of its
// own: each call to pass() blocks until the test opens the gate, for ever if
// it never does, as a call stuck on a dead share would. Held through a
// shared_ptr by whatever blocks in it, so that a call still blocked when the
// test ends keeps it alive until the process ends.

#include <condition_variable>
#include <memory>
#include <mutex>

namespace vignettory::test {

class StallGate {
public:
    static std::shared_ptr<StallGate> make() { return std::make_shared<StallGate>(); }

    // Blocks the calling thread until the gate is open.
    void pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        opened_.wait(lock, [this] { return open_; });
        --waiting_;
        ++passed_;
    }

    // Lets every call through, now and later.
    void open() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

    int waiting() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }

    int passed() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return passed_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int waiting_ = 0;
    int passed_ = 0;
};

}  // namespace vignettory::test
