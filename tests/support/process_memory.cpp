// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/process_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace vignettory::test {

double peak_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

double resident_megabytes() {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> statm(std::fopen("/proc/self/statm", "r"), &std::fclose);
    if (!statm) return -1;
    long pages = 0;
    long resident = 0;
    if (std::fscanf(statm.get(), "%ld %ld", &pages, &resident) != 2) return -1;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace vignettory::test
