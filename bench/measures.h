// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every benchmark prints: the middle of its repeated timings, and (in
// tests/support/process_memory.h) the process's peak resident memory.

#include <sys/resource.h>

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

// The CPU time this process has used so far, on every thread, user and
// system, in seconds.
inline double cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace vignettory::bench
