// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/stress/options.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/support/numbers.h"

namespace vignettory::stress {
namespace {

using test::number_argument;

// Turns the command line into an Options value that starts from the struct's defaults.
// parse_options walks the arguments as pairs of name and value and hands each pair to take_option,
// which throws on a bad one. The catch turns that into a message, the usage text and an empty
// result.
void print_usage() {
    std::fprintf(stderr,
                 "usage: vignettory-stress-run [--seed N] [--switches N] [--per-window N] [--small N]\n"
                 "                            [--folder DIR]... [--max-growth-mb M]\n");
}

// Throws std::invalid_argument for an unknown option or a value that is not
// a number.
void take_option(Options& options, const std::string& option, const char* value) {
    if (option == "--seed") {
        options.seed = number_argument<std::uint64_t>(option, value);
        options.seed_given = true;
    } else if (option == "--switches") {
        options.switches = number_argument<int>(option, value);
    } else if (option == "--per-window") {
        options.per_window = number_argument<int>(option, value);
    } else if (option == "--small") {
        options.small_files = number_argument<int>(option, value);
    } else if (option == "--folder") {
        std::string folder = value;
        if (folder.empty()) throw std::invalid_argument("--folder wants a folder");
        // "/pics" becomes "/pics/", while "/pics/" stays as it is; back() needs the empty check
        // above.
        if (folder.back() != '/') folder += '/';
        options.folders.push_back(folder);
    } else if (option == "--max-growth-mb") {
        options.max_growth_mb = number_argument<double>(option, value);
    } else {
        throw std::invalid_argument("unknown option " + option);
    }
}

}  // namespace

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    try {
        for (int i = 1; i < argc; i += 2) {
            // An odd number of arguments leaves the last name without a value, and argv[i + 1]
            // would be the null that ends argv.
            if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " wants a value");
            take_option(options, argv[i], argv[i + 1]);
        }
    } catch (const std::invalid_argument& refused) {
        std::fprintf(stderr, "vignettory-stress-run: %s\n", refused.what());
        print_usage();
        return std::nullopt;
    }
    // play_round keeps two switches of a round for settling and closing, so 3 is the least that
    // leaves a restless one.
    if (options.switches < 1 || options.per_window < 3 || options.small_files < 0) {
        print_usage();
        return std::nullopt;
    }
    return options;
}

}  // namespace vignettory::stress
