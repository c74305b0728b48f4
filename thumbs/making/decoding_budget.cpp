// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/making/decoding_budget.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

// How often a worker waiting for room looks whether its picture is still
// wanted; room itself wakes it at once.
constexpr std::chrono::milliseconds kWantedLook{10};

}  // namespace

std::int64_t default_decoding_budget_bytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return limits::kDecodingBudgetMaxBytes;
    // Widened before multiplying, so the product is computed in 64 bits even where long has 32.
    const std::int64_t physical = std::int64_t{pages} * std::int64_t{page_size};
    return std::min(physical / limits::kDecodingBudgetShareOfMemory, limits::kDecodingBudgetMaxBytes);
}

// A negative size counts as zero: then no reservation fits, and only a waiting share that is alone
// gets through.
DecodingBudget::DecodingBudget(std::int64_t bytes) : bytes_(std::max<std::int64_t>(bytes, 0)) {}

std::int64_t DecodingBudget::held() const {
    const std::lock_guard lock(mutex_);
    return held_;
}

std::int64_t DecodingBudget::most_held() const {
    const std::lock_guard lock(mutex_);
    return most_held_;
}

DecodingBudget::Share::Share(DecodingBudget& budget, Turn turn, std::function<bool()> abandoned)
    : budget_(budget), turn_(turn), abandoned_(std::move(abandoned)) {}

DecodingBudget::Share::~Share() {
    if (mine_ == 0) return;
    {
        const std::lock_guard lock(budget_.mutex_);
        budget_.held_ -= mine_;
    }
    // Waiters want different amounts, so all are woken: a single wake-up could go to one that
    // still does not fit.
    budget_.released_.notify_all();
}

// Calls add up until the destructor returns the sum; one that throws adds nothing.
void DecodingBudget::Share::reserve(std::int64_t bytes) {
    if (bytes <= 0) return;
    std::unique_lock lock(budget_.mutex_);
    for (;;) {
        // Subtracting keeps a huge request from overflowing held_ + bytes. With a budget of 100
        // and 70 held, 30 fits and 31 does not.
        const bool fits = budget_.held_ <= budget_.bytes_ - bytes;
        const bool alone = budget_.held_ == mine_;
        if (fits || (turn_ == Turn::waits && alone)) break;
        if (turn_ == Turn::gives_way) {
            refused_ = bytes;
            throw DecodeNotWanted("does not fit in the decoding budget now");
        }
        // Asked with the budget's mutex held, so the callback must not call back into this budget.
        if (abandoned()) throw DecodeNotWanted("picture no longer wanted");
        budget_.released_.wait_for(lock, kWantedLook);
    }
    budget_.held_ += bytes;
    mine_ += bytes;
    budget_.most_held_ = std::max(budget_.most_held_, budget_.held_);
}

bool DecodingBudget::wait_for_room(std::int64_t bytes, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // True reserves nothing, so another share may take the room first. More than the whole budget
    // never fits and waits out the full time.
    return released_.wait_for(lock, wait, [&] { return held_ <= bytes_ - bytes; });
}

DecodingBudget& program_decoding_budget() {
    static DecodingBudget* const budget = new DecodingBudget;
    return *budget;
}

}  // namespace vignettory
