// SPDX-License-Identifier: GPL-3.0-or-later
// vignettory-stall-bench [--busy N] [--wait S] SCENARIO DIR OTHER_DIR: runs
// the real main window on the offscreen platform, shows DIR, turns the event
// loop for S seconds (1.5 by default) while the worker is at it, then stops
// that folder's work one way, and prints how long the main thread was held:
//   size_change   changes the size, then selects OTHER_DIR:
//                 size_change_s=X other_after_s=Y
//   folder_change selects OTHER_DIR:  folder_change_s=X
//   close         closes the main window and destroys it, as the program does
//                 when the user closes it:  close_s=X
//   terminate     sends itself SIGTERM and ends as the program does:
//                 terminate_s=X
// X and Y are the seconds the call took (for close and terminate, until the
// window is destroyed). Each line goes on with
//   longest_gap_s=G change_gap_s=C made_before=M busy=N left_behind_lines=L
// the longest the event loop did not turn (bench/stall_probe.h) from the
// first selection on, the same from the stop on, the thumbnails made before
// the stop, the CPU-bound processes running beside the window all along
// (bench/busy_processes.h; 0 by default), and the log lines that say a
// worker was left behind on a stalled medium (due only when DIR stalls).
//
// DIR may be a folder on a medium that stalls (a share mounted with
// bench/stalling_fs.c, whose control file holds "read /FOLDER/FILE" while the
// stall lasts, as bench/stalled-share.sh mounts it; whoever runs it sets and
// ends the stall), or a folder of heavy pictures (say 12000 x 9000
// progressive JPEGs, with --busy 2 on two cores) whose decoding is under way.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

#include "app/main_form.h"
#include "app/termination_request.h"
#include "bench/busy_processes.h"
#include "bench/stall_probe.h"
#include "log/program_log.h"
#include "tests/support/numbers.h"
#include "thumbs/image_list.h"
#include "tree/tree_view.h"

using namespace vignettory;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vignettory-stall-bench [--busy N] [--wait S] size_change|folder_change|close|terminate "
                 "DIR OTHER\n");
    return 2;
}

struct Options {
    int busy = 0;
    double wait_s = 1.5;  // the worker reaches a stalled file well within it
    std::string scenario;
    std::string folder;
    std::string other;
};

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    int at = 1;
    for (; at + 1 < argc; at += 2) {
        const std::string_view option = argv[at];
        if (option == "--busy") {
            const std::optional<int> busy = test::parse_number<int>(argv[at + 1]);
            if (!busy || *busy < 0) return std::nullopt;
            options.busy = *busy;
        } else if (option == "--wait") {
            const std::optional<double> wait = test::parse_number<double>(argv[at + 1]);
            if (!wait || *wait < 0) return std::nullopt;
            options.wait_s = *wait;
        } else {
            break;
        }
    }
    if (argc - at != 3) return std::nullopt;
    options.scenario = argv[at];
    options.folder = argv[at + 1];
    options.other = argv[at + 2];
    if (options.scenario != "size_change" && options.scenario != "folder_change" && options.scenario != "close" &&
        options.scenario != "terminate") {
        return std::nullopt;
    }
    if (options.folder.empty() || options.other.empty()) return std::nullopt;
    return options;
}

TTreeNode* node_for(TMainForm& form, std::string folder) {
    if (folder.back() != '/') folder += '/';
    TTreeNode* root = form.TreeView->TopNode();
    form.AddTreeNode(root, folder, folder);
    return root->Child(root->childCount() - 1);
}

double seconds(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

// Turns the event loop for `s` seconds.
void run_for(double s) {
    QElapsedTimer clock;
    clock.start();
    while (seconds(clock) < s) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int thumbnails_made(const TMainForm& form) {
    const TImageList* images = form.thumb_image_list();
    return images ? images->count() - 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parse_options(argc, argv);
    if (!options) return usage();
    // Forked before any thread of Qt's exists; they spin until the end.
    const bench::BusyProcesses beside(options->busy);
    const std::string& scenario = options->scenario;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    close_windows_on_termination_request();
    auto* form = new TMainForm;
    form->FormCreate();
    form->show();
    TTreeNode* stalled = node_for(*form, options->folder);
    TTreeNode* other = node_for(*form, options->other);

    bench::StallProbe stalls;

    form->TreeView->setCurrentItem(stalled);
    run_for(options->wait_s);
    const int made_before = thumbnails_made(*form);
    const double longest_before_s = stalls.longest_stall_s();
    stalls.restart();
    // The longest gap over the whole run, and from the stop on.
    const auto gaps = [&] {
        const double change_gap_s = stalls.longest_stall_s();
        return std::pair{std::max(longest_before_s, change_gap_s), change_gap_s};
    };
    // Lines that say a worker was left behind: none is due, as no medium
    // here stalls.
    const auto left_behind_lines = [&] {
        const QStringList& entries = form->program_log()->Entries();
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const QString& entry) {
            return entry.contains(QStringLiteral("Worker left behind"));
        }));
    };
    int left_behind = 0;
    const auto print_tail = [&](double longest_gap_s, double change_gap_s) {
        std::printf(" longest_gap_s=%.3f change_gap_s=%.3f made_before=%d busy=%d left_behind_lines=%d\n",
                    longest_gap_s, change_gap_s, made_before, beside.count(), left_behind);
        std::fflush(stdout);
    };
    QElapsedTimer held;
    if (scenario == "size_change") {
        held.start();
        form->thumb_size_ComboBox->setCurrentIndex(form->thumb_size_ComboBox->currentIndex() == 0 ? 1 : 0);
        const double size_s = seconds(held);
        run_for(0.5);
        held.start();
        form->TreeView->setCurrentItem(other);
        const double other_s = seconds(held);
        run_for(0.5);
        const auto [longest, change] = gaps();
        left_behind = left_behind_lines();
        std::printf("size_change_s=%.3f other_after_s=%.3f", size_s, other_s);
        print_tail(longest, change);
    } else if (scenario == "folder_change") {
        held.start();
        form->TreeView->setCurrentItem(other);
        const double other_s = seconds(held);
        run_for(0.5);
        const auto [longest, change] = gaps();
        left_behind = left_behind_lines();
        std::printf("folder_change_s=%.3f", other_s);
        print_tail(longest, change);
    } else {
        held.start();
        if (scenario == "close") {
            form->close();
        } else {
            ::kill(::getpid(), SIGTERM);
        }
        while (form->isVisible()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        left_behind = left_behind_lines();
        delete form;
        const double stop_s = seconds(held);
        const auto [longest, change] = gaps();
        std::printf("%s_s=%.3f", scenario.c_str(), stop_s);
        print_tail(longest, change);
    }
    std::_Exit(0);  // as the program ends with a worker still stalled
}
