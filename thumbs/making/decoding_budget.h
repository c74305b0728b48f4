// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One budget for the memory of the pictures being decoded at once, shared by
// the worker and every decoder of the process, so that the memory a folder
// takes does not grow with the cores. Each picture reserves what its reader
// reckons from its headers (file buffer, coefficients, rows) before taking
// it, and gives it all back when it is done.
//
// A decoder whose picture does not fit gives it up at once (the worker makes
// it later); the worker waits until it fits, except that it may always
// decode its picture while no other picture holds any of the budget, so a
// picture larger than the whole budget is still made, alone.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "thumbs/picture/files/decoding_terms.h"

namespace vignettory {

// min(physical memory / limits::kDecodingBudgetShareOfMemory,
//     limits::kDecodingBudgetMaxBytes).
std::int64_t default_decoding_budget_bytes();

class DecodingBudget {
public:
    explicit DecodingBudget(std::int64_t bytes = default_decoding_budget_bytes());
    DecodingBudget(const DecodingBudget&) = delete;
    DecodingBudget& operator=(const DecodingBudget&) = delete;

    std::int64_t bytes() const { return bytes_; }
    // Reserved by every picture in hand right now, and the most ever.
    std::int64_t held() const;
    std::int64_t most_held() const;

    enum class Turn {
        gives_way,  // a decoder: a picture that does not fit is given up
        waits,      // the worker: waits for room, or for the budget to be free
    };

    // The terms of one picture, for as long as it is decoded.
    class Share : public DecodingTerms {
    public:
        // `abandoned` (none: never) is asked between pieces of work, and
        // while the worker waits for room.
        Share(DecodingBudget& budget, Turn turn, std::function<bool()> abandoned = {});
        ~Share() override;
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        void reserve(std::int64_t bytes) override;
        bool abandoned() const override { return abandoned_ && abandoned_(); }

        std::int64_t reserved() const { return mine_; }
        // What the reservation that did not fit asked for, or 0.
        std::int64_t refused() const { return refused_; }

    private:
        DecodingBudget& budget_;
        const Turn turn_;
        const std::function<bool()> abandoned_;
        std::int64_t mine_ = 0;
        std::int64_t refused_ = 0;
    };

    // Waits until `bytes` would fit beside what is held, at most `wait`;
    // whether they would.
    bool wait_for_room(std::int64_t bytes, std::chrono::milliseconds wait);

private:
    const std::int64_t bytes_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::int64_t held_ = 0;
    std::int64_t most_held_ = 0;
};

// The program's one budget, made on first use and never destroyed, so that
// a decoder still finishing a picture as the program ends finds it intact.
DecodingBudget& program_decoding_budget();

}  // namespace vignettory
