// SPDX-License-Identifier: GPL-3.0-or-later
// vignettory-stress-run [--seed N] [--switches N] [--per-window N] [--small N]
//                      [--folder DIR]... [--max-growth-mb M]
//
// Drives the real main window on the offscreen platform the way a restless
// user would: folder changes and size changes at random moments, while the
// worker lists a folder and while it makes thumbnails, the log window opened
// and closed in between, and every window closed at a random moment at the
// end of its round. The folders are made in a scratch folder: generated
// photographs, N small files (2000 by default), hostile files, an empty
// folder and one that is deleted while it is shown; the storage root and any
// --folder DIR (real photographs, say) join them.
//
// Each round is one window that takes --per-window switches (25 by default).
// Before it closes, the window is settled on a folder and size, and its view
// (items, their order, each thumbnail's pixels) must equal that of a clean
// window showing the same folder at the same size; its log may hold no error
// lines but those for the hostile files and for the deleted folder's files.
// Every decision comes from the seed, which is printed, so a run can be
// replayed; when the worker reaches each point still depends on the machine.
//
// Prints a line per round and at the end
//   switches=N rounds=N seconds=S peak_mb=P rss_first_mb=A rss_last_mb=B growth_mb=G mismatches=N bad_log_lines=N
// where the resident memory is measured after each round, A after the warm-up
// rounds. Exits with 1 on a mismatch, an unexpected log line, or a growth
// beyond --max-growth-mb (when given).

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/stress/options.h"
#include "tests/stress/round.h"
#include "tests/stress/shown_view.h"
#include "tests/stress/stress_folders.h"
#include "tests/support/process_memory.h"
#include "thumbs/thumb_sizes.h"

using namespace vignettory;
using namespace vignettory::stress;

namespace {

constexpr int kWarmUpRounds = 2;

struct Tally {
    int switches = 0;
    int rounds = 0;
    int mismatches = 0;
    int bad_log_lines = 0;
    double rss_after_warm_up = -1;
    double rss_last = -1;
};

using CleanViews = std::map<std::pair<std::size_t, int>, View>;

// One window through its restless switches, settled, checked against a
// clean window of the same folder and size, and closed.
void play_round(std::mt19937_64& random, const Options& options, const std::vector<Folder>& folders,
                const StressFolders& made, const QElapsedTimer& clock, CleanViews& clean_views, Tally& tally) {
    Round round(random, folders, made);
    // The settling switch and the closing one count too.
    const int restless = std::max(1, std::min(options.per_window, options.switches - tally.switches) - 2);
    for (int i = 0; i < restless; ++i) {
        round.random_switch();
        round.random_pause();
    }
    round.random_switch(true);
    round.settle();
    tally.switches += restless + 2;
    const View seen = round.view();
    const std::pair<std::size_t, int> key{round.shown(), round.choose_size()};
    tally.bad_log_lines += round.unexpected_log_lines();
    round.close_at_random();

    if (!clean_views.count(key)) clean_views[key] = clean_view(folders, made, key.first, key.second);
    if (!(seen == clean_views[key])) {
        ++tally.mismatches;
        std::printf("round %d: the view of %s at size %d differs from a clean run's\n", tally.rounds,
                    folders[key.first].path.c_str(), Thumb_sizes.at(static_cast<std::size_t>(key.second)));
        print_difference(seen, clean_views[key]);
    }
    ++tally.rounds;
    tally.rss_last = test::resident_megabytes();
    if (tally.rounds == kWarmUpRounds) tally.rss_after_warm_up = tally.rss_last;
    std::printf("round=%d switches=%d seconds=%.1f rss_mb=%.1f items=%zu\n", tally.rounds, tally.switches,
                static_cast<double>(clock.elapsed()) / 1000.0, tally.rss_last, seen.items.size());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Options> parsed = parse_options(argc, argv);
    if (!parsed) return 2;
    Options options = *parsed;
    if (!options.seed_given) {
        options.seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    std::printf("seed=%llu switches=%d per_window=%d small=%d (replay with --seed %llu)\n",
                static_cast<unsigned long long>(options.seed), options.switches, options.per_window,
                options.small_files, static_cast<unsigned long long>(options.seed));
    std::fflush(stdout);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const StressFolders made(options.small_files);
    std::vector<Folder> folders = {{made.photographs()}, {made.small()},  {made.hostile()},
                                   {made.empty()},       {std::string()}, {made.vanishing(), true}};
    for (const std::string& folder : options.folders) folders.push_back({folder});

    std::mt19937_64 random(options.seed);
    CleanViews clean_views;
    Tally tally;
    QElapsedTimer clock;
    clock.start();
    while (tally.switches < options.switches) {
        play_round(random, options, folders, made, clock, clean_views, tally);
    }
    const double growth = tally.rss_after_warm_up < 0 ? 0 : tally.rss_last - tally.rss_after_warm_up;
    std::printf("switches=%d rounds=%d seconds=%.1f peak_mb=%.1f rss_first_mb=%.1f rss_last_mb=%.1f "
                "growth_mb=%.1f mismatches=%d bad_log_lines=%d\n",
                tally.switches, tally.rounds, static_cast<double>(clock.elapsed()) / 1000.0, test::peak_megabytes(),
                tally.rss_after_warm_up, tally.rss_last, growth, tally.mismatches, tally.bad_log_lines);
    const bool grew =
        options.max_growth_mb >= 0 && tally.rounds > kWarmUpRounds && growth > options.max_growth_mb;
    if (grew) std::printf("resident memory grew by %.1f MB, more than %.1f MB\n", growth, options.max_growth_mb);
    return tally.mismatches == 0 && tally.bad_log_lines == 0 && !grew ? 0 : 1;
}
