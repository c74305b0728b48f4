// SPDX-License-Identifier: GPL-3.0-or-later
// vignettory-stall-bench SCENARIO STALLED_DIR OTHER_DIR: runs the real main
// window on the offscreen platform over a folder on a medium that stalls
// (a share mounted with bench/stalling_fs.c, whose control file holds
// "read /FOLDER/FILE" while the stall lasts, as bench/stalled-share.sh mounts
// it), and prints how long the main thread was held:
//   size_change   shows STALLED_DIR, waits for the stall, changes the size,
//                 then selects OTHER_DIR:  size_change_s=X other_after_s=Y
//   folder_change shows STALLED_DIR, waits for the stall, selects OTHER_DIR:
//                 folder_change_s=X
//   terminate     shows STALLED_DIR, waits for the stall, sends itself SIGTERM
//                 and ends as the program does:  terminate_s=X
// Each line ends with longest_gap_s, the longest the event loop did not turn
// (bench/stall_probe.h) from the first selection on. Whoever runs it sets and ends
// the stall.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/main_form.h"
#include "app/termination_request.h"
#include "bench/stall_probe.h"
#include "tree/tree_view.h"

using namespace vignettory;

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vignettory-stall-bench size_change|folder_change|terminate STALLED OTHER\n");
        return 2;
    }
    const std::string scenario = argv[1];
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    close_windows_on_termination_request();
    auto* form = new TMainForm;
    form->FormCreate();
    form->show();
    TTreeNode* stalled = node_for(*form, argv[2]);
    TTreeNode* other = node_for(*form, argv[3]);

    bench::StallProbe stalls;

    form->TreeView->setCurrentItem(stalled);
    run_for(1.5);  // the worker reaches the stalled file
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
        std::printf("size_change_s=%.3f other_after_s=%.3f longest_gap_s=%.3f\n", size_s, other_s,
                    stalls.longest_stall_s());
    } else if (scenario == "folder_change") {
        held.start();
        form->TreeView->setCurrentItem(other);
        const double other_s = seconds(held);
        run_for(0.5);
        std::printf("folder_change_s=%.3f longest_gap_s=%.3f\n", other_s, stalls.longest_stall_s());
    } else {
        held.start();
        ::kill(::getpid(), SIGTERM);
        while (form->isVisible()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        delete form;
        std::printf("terminate_s=%.3f longest_gap_s=%.3f\n", seconds(held), stalls.longest_stall_s());
        std::fflush(stdout);
        std::_Exit(0);  // as the program ends with a worker still stalled
    }
    std::fflush(stdout);
    std::_Exit(0);
}
