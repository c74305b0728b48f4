// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/process_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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
    // statm counts in pages: 25600 resident pages of 4096 bytes give 100.
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// /proc/self/smaps: each mapping's lines, its size among them, end in its
// flags, where "hg" says it was advised to use huge pages.
std::int64_t huge_page_advised_bytes() {
    std::ifstream smaps("/proc/self/smaps");
    if (!smaps) return -1;
    std::int64_t advised = 0;
    std::int64_t size_kib = 0;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream words(line);
        std::string field;
        words >> field;
        if (field == "Size:") {
            words >> size_kib;
        } else if (field == "VmFlags:") {
            for (std::string flag; words >> flag;) {
                if (flag == "hg") advised += size_kib * 1024;
            }
        }
    }
    return advised;
}

}  // namespace vignettory::test
