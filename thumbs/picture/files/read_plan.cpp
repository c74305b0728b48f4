// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/read_plan.h"

#include <algorithm>

namespace vignettory {

// Gathers byte ranges in reading order, joining a new one only to the last: [0, 10) then [10, 15)
// leaves [0, 15). A return to an earlier range stays separate, and bytes() counts it again.
void ReadPlan::add(std::int64_t begin, std::int64_t end) {
    if (begin >= end) return;
    if (!ranges_.empty()) {
        ByteRange& last = ranges_.back();
        if (begin <= last.end && end >= last.begin) {
            last = {std::min(begin, last.begin), std::max(end, last.end)};
            return;
        }
    }
    ranges_.push_back({begin, end});
}

std::int64_t ReadPlan::bytes() const {
    std::int64_t total = 0;
    for (const ByteRange& range : ranges_) total += range.end - range.begin;
    return total;
}

ReadPlan ReadPlan::first(std::int64_t max_bytes) const {
    ReadPlan cut;
    std::int64_t left = max_bytes;
    for (const ByteRange& range : ranges_) {
        if (left <= 0) break;
        // For [0, 10) and [50, 60), a limit of 14 keeps [0, 10) and [50, 54).
        const std::int64_t end = std::min(range.end, range.begin + left);
        cut.ranges_.push_back({range.begin, end});
        left -= end - range.begin;
    }
    return cut;
}

}  // namespace vignettory
