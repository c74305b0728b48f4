// vignettory-folder-bench DIR [EDGE]: runs the real main window on the
// offscreen platform, shows DIR at EDGE pixels (one of the size selector's
// choices, 64 by default) and prints
//   items=N thumbnails=N listed_s=X done_s=Y peak_mb=Z
// items listed, thumbnails made, seconds from the rebuild to the end of the
// listing and to the end of the worker, and the peak resident memory.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

#include "app/main_form.h"
#include "thumbs/image_list.h"
#include "thumbs/list_view.h"
#include "thumbs/make_thumbnails_in_folder_thread.h"
#include "thumbs/thumb_sizes.h"
#include "tree/tree_view.h"

using namespace vignettory;

namespace {

int usage() {
    std::fprintf(stderr, "usage: vignettory-folder-bench DIR [EDGE]  (EDGE: 24 32 64 100 150 200)\n");
    return 2;
}

double peak_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return usage();
    std::string folder = argv[1];
    if (folder.empty()) return usage();
    if (folder.back() != '/') folder += '/';
    const int edge = argc == 3 ? std::atoi(argv[2]) : 64;
    const auto size = std::find(Thumb_sizes.begin(), Thumb_sizes.end(), edge);
    if (size == Thumb_sizes.end()) return usage();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TMainForm form;
    form.FormCreate();
    form.show();

    // Choosing the size rebuilds the (still empty) view; selecting the folder's
    // node then rebuilds it for the folder, and that is what is timed.
    form.thumb_size_ComboBox->setCurrentIndex(static_cast<int>(size - Thumb_sizes.begin()));
    TTreeNode* root = form.TreeView->TopNode();
    form.AddTreeNode(root, folder, folder);
    TTreeNode* node = root->Child(root->childCount() - 1);

    QElapsedTimer clock;
    double listed_s = -1;
    QObject::connect(&form.ListView->Items(), &ThumbnailListModel::listing_finished,
                     [&] { listed_s = static_cast<double>(clock.nsecsElapsed()) / 1e9; });
    clock.start();
    form.TreeView->setCurrentItem(node);

    // Poll for the worker's end while the event loop serves its hand-overs and
    // repaints the window, as it would for a user.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (form.thumb_thread() == nullptr || form.thumb_thread()->Finished()) application.quit();
    });
    poll.start(1);
    application.exec();
    const double done_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;

    const int items = form.ListView->Items().count();
    const int thumbnails = form.thumb_image_list() ? form.thumb_image_list()->count() - 1 : 0;
    std::printf("items=%d thumbnails=%d listed_s=%.3f done_s=%.3f peak_mb=%.1f\n", items, thumbnails,
                listed_s, done_s, peak_megabytes());
    return 0;
}
