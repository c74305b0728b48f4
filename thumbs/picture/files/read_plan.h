// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a reader will read of a file, worked out from the file's headers
// before it is decoded, so that reading ahead asks the system for that alone.

#include <cstdint>
#include <vector>

namespace vignettory {

struct ByteRange {
    std::int64_t begin = 0;  // file offsets [begin, end)
    std::int64_t end = 0;

    bool operator==(const ByteRange&) const = default;
};

// Ranges in the order the reader reads them; one that touches or overlaps the
// last one joins it.
class ReadPlan {
public:
    void add(std::int64_t begin, std::int64_t end);

    const std::vector<ByteRange>& ranges() const { return ranges_; }
    std::int64_t bytes() const;
    // The plan cut after its first `max_bytes`.
    ReadPlan first(std::int64_t max_bytes) const;

private:
    std::vector<ByteRange> ranges_;
};

}  // namespace vignettory
