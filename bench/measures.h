#pragma once
// What every benchmark prints: the middle of its repeated timings, and (in
// tests/support/process_memory.h) the process's peak resident memory.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vignettory::bench {

// The middle value, or the mean of the two middle ones; 0 for none.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace vignettory::bench
