// vignettory-folder-bench DIR [EDGE] [--scroll[=WxH]]: runs the real main window
// on the offscreen platform, shows DIR at EDGE pixels (one of the size
// selector's choices, 64 by default) and prints
//   items=N thumbnails=N listed_s=X done_s=Y peak_mb=Z ratio=R packed_kb=K
// items listed, thumbnails made, seconds from the rebuild to the end of the
// listing and to the end of the worker, the peak resident memory, the device
// pixel ratio (QT_SCALE_FACTOR sets it) and the image list's packed bytes per
// thumbnail. With --scroll it then pages the icon list (enlarged to W x H
// logical pixels if given) from top to bottom,
// painting each screenful at once, and prints
//   frames=N viewport=WxH median_ms=X slowest_ms=Y peak_mb=Z

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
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
    std::fprintf(stderr, "usage: vignettory-folder-bench DIR [EDGE] [--scroll[=WxH]]  (EDGE: 24 32 64 100 150 200)\n");
    return 2;
}

double peak_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Pages the list from top to bottom, painting each screenful before the next,
// as a user dragging through the folder would see it.
void scroll_through(TListView& view) {
    QScrollBar& bar = *view.verticalScrollBar();
    QWidget& viewport = *view.viewport();
    // Painted into an image of the screen's resolution: an offscreen window is
    // never exposed, so a repaint would draw nothing.
    const qreal ratio = viewport.devicePixelRatioF();
    QImage screen((QSizeF(viewport.size()) * ratio).toSize(), QImage::Format_RGB32);
    screen.setDevicePixelRatio(ratio);
    std::vector<double> frames_ms;
    QElapsedTimer frame;
    for (int position = 0;; position += bar.pageStep()) {
        bar.setValue(std::min(position, bar.maximum()));
        QCoreApplication::processEvents();  // the view lays out the new position
        frame.start();
        viewport.render(&screen);
        frames_ms.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
        if (position >= bar.maximum()) break;
    }
    std::vector<double> sorted = frames_ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("frames=%zu viewport=%dx%d median_ms=%.2f slowest_ms=%.2f peak_mb=%.1f\n", frames_ms.size(),
                view.viewport()->width(), view.viewport()->height(), sorted[sorted.size() / 2], sorted.back(),
                peak_megabytes());
}

}  // namespace

int main(int argc, char** argv) {
    // --scroll=WxH pages a list view enlarged to W x H, as on a larger window.
    const std::string last = argc > 2 ? argv[argc - 1] : "";
    const bool scroll = last.rfind("--scroll", 0) == 0;
    int view_width = 0;
    int view_height = 0;
    if (scroll && std::sscanf(last.c_str(), "--scroll=%dx%d", &view_width, &view_height) != 2) view_width = 0;
    if (scroll) --argc;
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
    const TImageList* images = form.thumb_image_list();
    const double packed_kb =
        images && images->count() > 0 ? static_cast<double>(images->packed_bytes()) / images->count() / 1024 : 0;
    std::printf("items=%d thumbnails=%d listed_s=%.3f done_s=%.3f peak_mb=%.1f ratio=%.2f packed_kb=%.1f\n",
                items, thumbnails, listed_s, done_s, peak_megabytes(),
                images ? images->device_pixel_ratio() : 1.0, packed_kb);
    std::fflush(stdout);
    if (scroll && view_width > 0) {
        form.setFixedSize(form.ListView->x() + view_width, form.ListView->y() + view_height);
        form.ListView->resize(view_width, view_height);
        QCoreApplication::processEvents();
    }
    if (scroll) scroll_through(*form.ListView);
    return 0;
}
