// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stress run's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vignettory::stress {

struct Options {
    std::uint64_t seed = 0;
    bool seed_given = false;
    int switches = 1000;
    int per_window = 25;
    int small_files = 2000;
    std::vector<std::string> folders;  // each ends in "/"
    double max_growth_mb = -1;
};

// The options, or nothing after printing why they cannot be run with.
std::optional<Options> parse_options(int argc, char** argv);

}  // namespace vignettory::stress
